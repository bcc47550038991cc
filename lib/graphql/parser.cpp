/*
 * Turns GraphQL text into a Document by recursive descent, in one pass and without backtracking.
 * Parser holds one token of lookahead in tok_, and Lexer scans the next one when Parser::advance
 * asks for it. Grammar methods read from tok_ and leave it on the first token they did not
 * consume. Any error throws ParseError, which unwinds the whole parse, so no partial Document is
 * returned. Token text is copied out of the source, which has to stay alive only while parse()
 * runs.
 */
#include "lib/graphql/parser.h"

#include <cstdint>
#include <optional>

namespace vorlane::graphql {

ParseError::ParseError(const std::string& message, int line, int column)
    : std::runtime_error("GraphQL syntax error at " + std::to_string(line) + ":" + std::to_string(column) + ": " +
                         message),
      detail_(message),
      line_(line),
      column_(column) {}

namespace {

// Int and Float differ by spelling, not by value: 1000 is an Int, while 1e3 is a Float.
enum class Tok { End, Punct, Name, Int, Float, String, BlockString };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // punctuator, name, number text or decoded string
  int line = 1;
  int column = 1;
};

// Encodes one code point as one to four bytes, the lead byte showing the length and each later
// byte carrying six bits: U+00E9 becomes C3 A9. It checks nothing itself; string() rejects lone
// surrogates before calling, and a surrogate pair cannot exceed U+10FFFF.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameChar(char c) { return isNameStart(c) || isDigit(c); }

// Common indentation removal of block strings.
std::string blockStringValue(const std::string& raw) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The loop runs one step past the end so that the last line, which has no terminator, is pushed
  // too; an empty input gives one empty line.
  for (size_t i = 0; i <= raw.size(); ++i) {
    if (i == raw.size() || raw[i] == '\n' || raw[i] == '\r') {
      lines.push_back(raw.substr(start, i - start));
      if (i < raw.size() && raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  // The first line is left out because it follows the opening quotes directly. For the raw text
  // "\n    a\n      b\n  " the common indent is 4, the whitespace-only last line not counting, and
  // the result is "a\n  b".
  std::optional<size_t> common;
  for (size_t i = 1; i < lines.size(); ++i) {
    const auto& l = lines[i];
    size_t indent = 0;
    while (indent < l.size() && (l[indent] == ' ' || l[indent] == '\t')) ++indent;
    if (indent == l.size()) continue;
    if (!common || indent < *common) common = indent;
  }
  if (common) {
    // A whitespace-only line can be shorter than the common indent, and substr would throw for a
    // start past its end, so such a line becomes empty.
    for (size_t i = 1; i < lines.size(); ++i) lines[i] = lines[i].size() >= *common ? lines[i].substr(*common) : "";
  }
  auto blank = [](const std::string& l) { return l.find_first_not_of(" \t") == std::string::npos; };
  while (!lines.empty() && blank(lines.front())) lines.erase(lines.begin());
  while (!lines.empty() && blank(lines.back())) lines.pop_back();
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

class Lexer {
 public:
  explicit Lexer(std::string_view src) : src_(src) {}

  // Returns one token, dispatching on its first character. The position is taken after the ignored
  // text, so it points at the token itself, and columns are 1-based byte counts, not character
  // counts.
  Token next() {
    skipIgnored();
    Token t;
    t.line = line_;
    t.column = int(pos_ - lineStart_) + 1;
    if (pos_ >= src_.size()) return t;
    char c = src_[pos_];
    if (c == '.') {
      if (src_.substr(pos_, 3) != "...") fail("expected \"...\"");
      pos_ += 3;
      t.kind = Tok::Punct;
      t.text = "...";
      return t;
    }
    if (std::string_view("!$&()*:=@[]{}|").find(c) != std::string_view::npos) {
      ++pos_;
      t.kind = Tok::Punct;
      t.text = std::string(1, c);
      return t;
    }
    if (isNameStart(c)) {
      size_t b = pos_;
      while (pos_ < src_.size() && isNameChar(src_[pos_])) ++pos_;
      t.kind = Tok::Name;
      t.text = std::string(src_.substr(b, pos_ - b));
      return t;
    }
    if (c == '-' || isDigit(c)) return number(t);
    if (c == '"') return string(t);
    fail(std::string("unexpected character '") + c + "'");
  }

  [[noreturn]] void fail(const std::string& msg) const { throw ParseError(msg, line_, int(pos_ - lineStart_) + 1); }

 private:
  // Must be called after pos_ has moved past the line break, since the new line is taken to start
  // at pos_.
  void newline() {
    ++line_;
    lineStart_ = pos_;
  }

  // Commas count as whitespace, and so do comments and a byte order mark wherever it stands
  // between tokens.
  void skipIgnored() {
    while (pos_ < src_.size()) {
      char c = src_[pos_];
      if (c == ' ' || c == '\t' || c == ',') {
        ++pos_;
      } else if (c == '\n') {
        ++pos_;
        newline();
      } else if (c == '\r') {
        ++pos_;
        if (pos_ < src_.size() && src_[pos_] == '\n') ++pos_;
        newline();
      } else if (c == '#') {
        while (pos_ < src_.size() && src_[pos_] != '\n' && src_[pos_] != '\r') ++pos_;
      } else if (src_.substr(pos_, 3) == "\xEF\xBB\xBF") {
        pos_ += 3;
      } else {
        break;
      }
    }
  }

  // Checks the spelling but keeps the text as written without converting it, so no range limit
  // applies here. Accepted are -0, 10, 0.5 and 1E-3; rejected are 01, 1. and a lone minus.
  Token number(Token t) {
    size_t b = pos_;
    if (src_[pos_] == '-') ++pos_;
    if (pos_ >= src_.size() || !isDigit(src_[pos_])) fail("invalid number");
    if (src_[pos_] == '0') {
      ++pos_;
      if (pos_ < src_.size() && isDigit(src_[pos_])) fail("invalid number: leading zero");
    } else {
      while (pos_ < src_.size() && isDigit(src_[pos_])) ++pos_;
    }
    bool isFloat = false;
    if (pos_ < src_.size() && src_[pos_] == '.') {
      isFloat = true;
      ++pos_;
      if (pos_ >= src_.size() || !isDigit(src_[pos_])) fail("invalid number: digit expected after '.'");
      while (pos_ < src_.size() && isDigit(src_[pos_])) ++pos_;
    }
    if (pos_ < src_.size() && (src_[pos_] == 'e' || src_[pos_] == 'E')) {
      isFloat = true;
      ++pos_;
      if (pos_ < src_.size() && (src_[pos_] == '+' || src_[pos_] == '-')) ++pos_;
      if (pos_ >= src_.size() || !isDigit(src_[pos_])) fail("invalid number: digit expected in exponent");
      while (pos_ < src_.size() && isDigit(src_[pos_])) ++pos_;
    }
    // Without this check 12ab would split into the number 12 and the name ab.
    if (pos_ < src_.size() && (isNameStart(src_[pos_]) || src_[pos_] == '.')) fail("invalid number");
    t.kind = isFloat ? Tok::Float : Tok::Int;
    t.text = std::string(src_.substr(b, pos_ - b));
    return t;
  }

  uint32_t hex4() {
    if (pos_ + 4 > src_.size()) fail("invalid unicode escape");
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      char h = src_[pos_++];
      v <<= 4;
      if (h >= '0' && h <= '9') v |= uint32_t(h - '0');
      else if (h >= 'a' && h <= 'f') v |= uint32_t(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') v |= uint32_t(h - 'A' + 10);
      else fail("invalid unicode escape");
    }
    return v;
  }

  // Reads a quoted or a block string, with pos_ on the opening quote. The triple quote has to be
  // tested first, as it would otherwise read as an empty string and another opening quote. Escapes
  // are decoded here, so t.text holds the value.
  Token string(Token t) {
    if (src_.substr(pos_, 3) == "\"\"\"") {
      pos_ += 3;
      std::string raw;
      while (true) {
        if (pos_ >= src_.size()) throw ParseError("unterminated block string", t.line, t.column);
        if (src_.substr(pos_, 3) == "\"\"\"") {
          pos_ += 3;
          break;
        }
        // The only escape in a block string is \""", which stands for three quotes; other
        // backslashes are kept as they are, so \n stays two characters.
        if (src_.substr(pos_, 4) == "\\\"\"\"") {
          raw += "\"\"\"";
          pos_ += 4;
          continue;
        }
        char c = src_[pos_++];
        raw += c;
        // In \r\n only the \n counts, so that the pair advances the line number once.
        if (c == '\n') newline();
        else if (c == '\r' && !(pos_ < src_.size() && src_[pos_] == '\n')) newline();
      }
      t.kind = Tok::BlockString;
      t.text = blockStringValue(raw);
      return t;
    }
    ++pos_;
    std::string out;
    while (true) {
      if (pos_ >= src_.size() || src_[pos_] == '\n' || src_[pos_] == '\r')
        throw ParseError("unterminated string", t.line, t.column);
      char c = src_[pos_++];
      if (c == '"') break;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= src_.size()) fail("unterminated string");
      char e = src_[pos_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          uint32_t cp = hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF && src_.substr(pos_, 2) == "\\u") {
            pos_ += 2;
            uint32_t lo = hex4();
            if (lo < 0xDC00 || lo > 0xDFFF) fail("invalid surrogate pair");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            fail("invalid surrogate in unicode escape");
          }
          appendUtf8(out, cp);
          break;
        }
        default:
          fail(std::string("invalid escape \\") + e);
      }
    }
    t.kind = Tok::String;
    t.text = std::move(out);
    return t;
  }

  std::string_view src_;
  size_t pos_ = 0;
  int line_ = 1;
  size_t lineStart_ = 0;
};

class Parser {
 public:
  explicit Parser(std::string_view src) : lex_(src) { tok_ = lex_.next(); }

  Document document() {
    Document doc;
    while (tok_.kind != Tok::End) doc.definitions.push_back(definition());
    return doc;
  }

 private:
  [[noreturn]] void fail(const std::string& msg) const { throw ParseError(msg, tok_.line, tok_.column); }
  SourceLocation here() const { return {tok_.line, tok_.column}; }

  void advance() { tok_ = lex_.next(); }

  // Held while a nested construct is read.
  class Nested {
   public:
    // Depth is counted over all nested constructs together: the 256th level is accepted and the
    // 257th throws. Callers create the guard before consuming the opening punctuator, so the error
    // points at it. It must stay in scope until the construct is read, because its destructor
    // gives the level back.
    explicit Nested(Parser& p) : p_(p) {
      if (++p_.depth_ > kMaxNesting) p_.fail("nested deeper than " + std::to_string(kMaxNesting) + " levels");
    }
    ~Nested() { --p_.depth_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

   private:
    Parser& p_;
  };

  bool peekPunct(const char* p) const { return tok_.kind == Tok::Punct && tok_.text == p; }
  bool peekName(const char* n) const { return tok_.kind == Tok::Name && tok_.text == n; }
  // Consumes the token only on a match, so callers use it both to test for an optional part and as
  // a loop condition. The loops need no separate check for End, since reading the next item fails
  // there.
  bool skipPunct(const char* p) {
    if (!peekPunct(p)) return false;
    advance();
    return true;
  }
  void expectPunct(const char* p) {
    if (!skipPunct(p)) fail(std::string("expected \"") + p + "\", found " + describe());
  }
  void expectKeyword(const char* k) {
    if (!peekName(k)) fail(std::string("expected \"") + k + "\", found " + describe());
    advance();
  }
  std::string describe() const {
    switch (tok_.kind) {
      case Tok::End:
        return "end of document";
      case Tok::String:
      case Tok::BlockString:
        return "a string";
      default:
        return "\"" + tok_.text + "\"";
    }
  }
  std::string name() {
    if (tok_.kind != Tok::Name) fail("expected a name, found " + describe());
    std::string n = tok_.text;
    advance();
    return n;
  }

  std::string description() {
    if (tok_.kind == Tok::String || tok_.kind == Tok::BlockString) {
      std::string d = tok_.text;
      advance();
      return d;
    }
    return {};
  }

  // Picks the construct from the leading token. A description may precede only a type-system
  // definition, so a non-empty one before query, fragment or extend skips those branches and ends
  // in the final fail.
  Definition definition() {
    if (peekPunct("{")) {
      OperationDefinition op;
      op.location = here();
      op.selections = selectionSet();
      return {std::move(op)};
    }
    std::string desc = description();
    if (tok_.kind != Tok::Name) fail("expected a definition, found " + describe());
    const std::string kw = tok_.text;
    if (desc.empty() && (kw == "query" || kw == "mutation" || kw == "subscription")) return {operation()};
    if (desc.empty() && kw == "fragment") return {fragment()};
    bool extension = false;
    if (desc.empty() && kw == "extend") {
      extension = true;
      advance();
      if (tok_.kind != Tok::Name) fail("expected a type-system definition after \"extend\"");
    }
    // Read again because after extend the current token is the keyword of the extended definition.
    const std::string k = tok_.text;
    if (k == "schema") return {schema(desc, extension)};
    if (k == "scalar" || k == "type" || k == "interface" || k == "union" || k == "enum" || k == "input")
      return {typeDefinition(desc, extension)};
    if (k == "directive" && !extension) return {directiveDefinition(desc)};
    fail("unexpected " + describe());
  }

  // The keyword itself is stored as the operation, since definition() has checked it without
  // consuming it. Variable defaults and the directives on variable definitions are parsed as
  // constants; directives on the operation may use variables.
  OperationDefinition operation() {
    OperationDefinition op;
    op.location = here();
    op.operation = name();
    if (tok_.kind == Tok::Name) op.name = name();
    if (skipPunct("(")) {
      while (!skipPunct(")")) {
        VariableDefinition v;
        expectPunct("$");
        v.name = name();
        expectPunct(":");
        v.type = type();
        if (skipPunct("=")) {
          v.hasDefault = true;
          v.defaultValue = value(true);
        }
        v.directives = directives(true);
        op.variables.push_back(std::move(v));
      }
    }
    op.directives = directives(false);
    op.selections = selectionSet();
    return op;
  }

  FragmentDefinition fragment() {
    expectKeyword("fragment");
    FragmentDefinition f;
    // selection() takes on after the three dots as the start of a type condition, so a fragment of
    // that name could never be spread.
    if (peekName("on")) fail("a fragment cannot be named \"on\"");
    f.name = name();
    expectKeyword("on");
    f.typeCondition = name();
    f.directives = directives(false);
    f.selections = selectionSet();
    return f;
  }

  // Never returns an empty set, so in a parsed Field empty selections can only mean that no braces
  // were written; Printer and addTo use that to tell leaf fields apart.
  SelectionSet selectionSet() {
    const Nested nested(*this);
    expectPunct("{");
    if (peekPunct("}")) fail("empty selection set");
    SelectionSet set;
    while (!skipPunct("}")) set.push_back(selection());
    return set;
  }

  Selection selection() {
    const SourceLocation at = here();
    if (skipPunct("...")) {
      // After the dots, a name other than on is a spread, as in ...Foo. Otherwise it is an inline
      // fragment, either with a type condition, as in ... on User { id }, or without one, as in
      // ... { id } or ... @skip(if: $x) { id }.
      if (tok_.kind == Tok::Name && tok_.text != "on") {
        FragmentSpread s;
        s.location = at;
        s.name = name();
        s.directives = directives(false);
        return {std::move(s)};
      }
      InlineFragment f;
      f.location = at;
      if (peekName("on")) {
        advance();
        f.typeCondition = name();
      }
      f.directives = directives(false);
      f.selections = selectionSet();
      return {std::move(f)};
    }
    Field f;
    f.location = at;
    f.name = name();
    // Whether the first name is an alias is known only once the colon is seen: "small: pic" gives
    // alias small and name pic.
    if (skipPunct(":")) {
      f.alias = std::move(f.name);
      f.name = name();
    }
    f.arguments = arguments(false);
    f.directives = directives(false);
    if (peekPunct("{")) f.selections = selectionSet();
    return {std::move(f)};
  }

  // The constant flag is passed down to value(), where it forbids variables at any depth. A
  // missing list is fine, but () is an error.
  std::vector<Argument> arguments(bool constant) {
    std::vector<Argument> args;
    if (!skipPunct("(")) return args;
    if (peekPunct(")")) fail("empty argument list");
    while (!skipPunct(")")) {
      Argument a;
      a.name = name();
      expectPunct(":");
      a.value = value(constant);
      args.push_back(std::move(a));
    }
    return args;
  }

  std::vector<Directive> directives(bool constant) {
    std::vector<Directive> ds;
    while (skipPunct("@")) {
      Directive d;
      d.name = name();
      d.arguments = arguments(constant);
      ds.push_back(std::move(d));
    }
    return ds;
  }

  // Parses one value, recursing for lists and objects; unlike an argument list, [] and {} may be
  // empty. Scalars keep their source text in v.text, including true, false and null, with strings
  // already decoded.
  Value value(bool constant) {
    Value v;
    switch (tok_.kind) {
      case Tok::Punct:
        if (tok_.text == "$") {
          if (constant) fail("variable not allowed in a constant value");
          advance();
          v.kind = Value::Kind::Variable;
          v.text = name();
          return v;
        }
        if (tok_.text == "[") {
          const Nested nested(*this);
          advance();
          v.kind = Value::Kind::List;
          while (!skipPunct("]")) v.list.push_back(value(constant));
          return v;
        }
        if (tok_.text == "{") {
          const Nested nested(*this);
          advance();
          v.kind = Value::Kind::Object;
          while (!skipPunct("}")) {
            ObjectField f;
            f.name = name();
            expectPunct(":");
            f.value = value(constant);
            v.fields.push_back(std::move(f));
          }
          return v;
        }
        break;
      case Tok::Int:
        v.kind = Value::Kind::Int;
        v.text = tok_.text;
        advance();
        return v;
      case Tok::Float:
        v.kind = Value::Kind::Float;
        v.text = tok_.text;
        advance();
        return v;
      case Tok::String:
      case Tok::BlockString:
        v.kind = Value::Kind::String;
        v.blockString = tok_.kind == Tok::BlockString;
        v.text = tok_.text;
        advance();
        return v;
      case Tok::Name:
        if (tok_.text == "true" || tok_.text == "false") {
          v.kind = Value::Kind::Boolean;
        } else if (tok_.text == "null") {
          v.kind = Value::Kind::Null;
        } else {
          v.kind = Value::Kind::Enum;
        }
        v.text = tok_.text;
        advance();
        return v;
      case Tok::End:
        break;
    }
    fail("expected a value, found " + describe());
  }

  // The inner type is read first and then wrapped, so [Int!]! becomes nonNull(listOf(nonNull(named
  // Int))). At most one ! is taken per level; a second one is left in tok_.
  TypeRef type() {
    TypeRef t;
    if (peekPunct("[")) {
      const Nested nested(*this);
      advance();
      t = TypeRef::listOf(type());
      expectPunct("]");
    } else {
      t = TypeRef::named(name());
    }
    if (skipPunct("!")) t = TypeRef::nonNull(std::move(t));
    return t;
  }

  SchemaDefinition schema(std::string desc, bool extension) {
    expectKeyword("schema");
    SchemaDefinition s;
    s.description = std::move(desc);
    s.extension = extension;
    s.directives = directives(true);
    if (skipPunct("{")) {
      while (!skipPunct("}")) {
        OperationTypeDefinition o;
        o.operation = name();
        expectPunct(":");
        o.type = name();
        s.operationTypes.push_back(std::move(o));
      }
    }
    return s;
  }

  // Shared by field arguments, directive arguments and input object fields, which differ only in
  // the punctuators around them. If the opening one is absent, nothing is consumed and the list is
  // empty.
  std::vector<InputValueDefinition> inputValues(const char* open, const char* close) {
    std::vector<InputValueDefinition> out;
    if (!skipPunct(open)) return out;
    while (!skipPunct(close)) {
      InputValueDefinition iv;
      iv.description = description();
      iv.name = name();
      expectPunct(":");
      iv.type = type();
      if (skipPunct("=")) {
        iv.hasDefault = true;
        iv.defaultValue = value(true);
      }
      iv.directives = directives(true);
      out.push_back(std::move(iv));
    }
    return out;
  }

  TypeDefinition typeDefinition(std::string desc, bool extension) {
    TypeDefinition t;
    t.description = std::move(desc);
    t.extension = extension;
    const std::string kw = name();
    using K = TypeDefinition::Kind;
    // definition() lets only six keywords through, which is why the last case needs no test:
    // whatever is not one of the first five is input.
    t.kind = kw == "scalar"      ? K::Scalar
             : kw == "type"      ? K::Object
             : kw == "interface" ? K::Interface
             : kw == "union"     ? K::Union
             : kw == "enum"      ? K::Enum
                                 : K::InputObject;
    t.name = name();
    if ((t.kind == K::Object || t.kind == K::Interface) && peekName("implements")) {
      advance();
      // A leading & is allowed, so "implements & A & B" and "implements A & B" give the same list;
      // at least one name is required.
      skipPunct("&");
      do {
        t.interfaces.push_back(name());
      } while (skipPunct("&"));
    }
    t.directives = directives(true);
    switch (t.kind) {
      case K::Scalar:
        break;
      case K::Object:
      case K::Interface:
        if (skipPunct("{")) {
          while (!skipPunct("}")) {
            FieldDefinition f;
            f.description = description();
            f.name = name();
            f.arguments = inputValues("(", ")");
            expectPunct(":");
            f.type = type();
            f.directives = directives(true);
            t.fields.push_back(std::move(f));
          }
        }
        break;
      case K::Union:
        if (skipPunct("=")) {
          skipPunct("|");
          do {
            t.members.push_back(name());
          } while (skipPunct("|"));
        }
        break;
      case K::Enum:
        if (skipPunct("{")) {
          while (!skipPunct("}")) {
            EnumValueDefinition v;
            v.description = description();
            // These three words would read back as Boolean or Null in value(), so they cannot name
            // an enum value.
            if (peekName("true") || peekName("false") || peekName("null")) fail("invalid enum value " + describe());
            v.name = name();
            v.directives = directives(true);
            t.values.push_back(std::move(v));
          }
        }
        break;
      case K::InputObject:
        t.inputFields = inputValues("{", "}");
        break;
    }
    return t;
  }

  DirectiveDefinition directiveDefinition(std::string desc) {
    expectKeyword("directive");
    DirectiveDefinition d;
    d.description = std::move(desc);
    expectPunct("@");
    d.name = name();
    d.arguments = inputValues("(", ")");
    if (peekName("repeatable")) {
      advance();
      d.repeatable = true;
    }
    expectKeyword("on");
    // As in a union, a leading | is optional and one name is required.
    skipPunct("|");
    do {
      d.locations.push_back(name());
    } while (skipPunct("|"));
    return d;
  }

  Lexer lex_;
  Token tok_;
  int depth_ = 0;
};

}  // namespace

Document parse(std::string_view source) { return Parser(source).document(); }

}  // namespace vorlane::graphql

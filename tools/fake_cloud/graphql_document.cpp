#include "tools/fake_cloud/graphql_document.h"

#include <cctype>
#include <stdexcept>

namespace vorlane::fake_cloud {

namespace {

struct SyntaxError : std::runtime_error {
  SyntaxError(const std::string& message, int l, int c) : std::runtime_error(message), line(l), column(c) {}
  int line;
  int column;
};

enum class Tok { End, Punct, Name, Int, Float, String };

struct Token {
  Tok kind = Tok::End;
  std::string text;
  int line = 1;
  int column = 1;
};

class Lexer {
 public:
  explicit Lexer(const std::string& text) : s_(text) {}

  Token next() {
    skipIgnored();
    Token t;
    t.line = line_;
    t.column = column_;
    if (i_ >= s_.size()) return t;
    const char c = s_[i_];
    if (c == '.') {
      if (s_.compare(i_, 3, "...") != 0) throw SyntaxError("Invalid syntax: unexpected '.'", line_, column_);
      advance(3);
      t.kind = Tok::Punct;
      t.text = "...";
      return t;
    }
    if (std::string("!$&()=:@[]{}|").find(c) != std::string::npos) {
      advance(1);
      t.kind = Tok::Punct;
      t.text = std::string(1, c);
      return t;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      const size_t start = i_;
      while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) advance(1);
      t.kind = Tok::Name;
      t.text = s_.substr(start, i_ - start);
      return t;
    }
    if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) return number(t);
    if (c == '"') return string(t);
    throw SyntaxError(std::string("Invalid syntax: unexpected character '") + c + "'", line_, column_);
  }

 private:
  void advance(size_t n) {
    for (size_t k = 0; k < n && i_ < s_.size(); ++k, ++i_) {
      if (s_[i_] == '\n') {
        ++line_;
        column_ = 1;
      } else {
        ++column_;
      }
    }
  }

  void skipIgnored() {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',') {
        advance(1);
      } else if (c == '#') {
        while (i_ < s_.size() && s_[i_] != '\n') advance(1);
      } else if (static_cast<unsigned char>(c) == 0xEF && s_.compare(i_, 3, "\xEF\xBB\xBF") == 0) {
        i_ += 3;
      } else {
        break;
      }
    }
  }

  Token number(Token t) {
    const size_t start = i_;
    bool isFloat = false;
    if (s_[i_] == '-') advance(1);
    auto digits = [&] {
      const size_t before = i_;
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) advance(1);
      if (i_ == before) throw SyntaxError("Invalid syntax: bad number", line_, column_);
    };
    digits();
    if (i_ < s_.size() && s_[i_] == '.') {
      isFloat = true;
      advance(1);
      digits();
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      isFloat = true;
      advance(1);
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) advance(1);
      digits();
    }
    t.kind = isFloat ? Tok::Float : Tok::Int;
    t.text = s_.substr(start, i_ - start);
    return t;
  }

  Token string(Token t) {
    t.kind = Tok::String;
    if (s_.compare(i_, 3, "\"\"\"") == 0) {
      advance(3);
      const size_t end = s_.find("\"\"\"", i_);
      if (end == std::string::npos) throw SyntaxError("Invalid syntax: unterminated string", t.line, t.column);
      t.text = s_.substr(i_, end - i_);
      advance(end - i_ + 3);
      return t;
    }
    advance(1);
    std::string out;
    while (true) {
      if (i_ >= s_.size() || s_[i_] == '\n') throw SyntaxError("Invalid syntax: unterminated string", t.line, t.column);
      const char c = s_[i_];
      if (c == '"') {
        advance(1);
        break;
      }
      if (c == '\\') {
        if (i_ + 1 >= s_.size()) throw SyntaxError("Invalid syntax: bad escape", line_, column_);
        const char e = s_[i_ + 1];
        advance(2);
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
            const std::string hex = s_.substr(i_, 4);
            advance(4);
            const unsigned code = static_cast<unsigned>(std::stoul(hex, nullptr, 16));
            // Enough for the texts clients send: the BMP as UTF-8.
            if (code < 0x80) {
              out += static_cast<char>(code);
            } else if (code < 0x800) {
              out += static_cast<char>(0xC0 | (code >> 6));
              out += static_cast<char>(0x80 | (code & 0x3F));
            } else {
              out += static_cast<char>(0xE0 | (code >> 12));
              out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
              out += static_cast<char>(0x80 | (code & 0x3F));
            }
            break;
          }
          default:
            throw SyntaxError("Invalid syntax: bad escape", line_, column_);
        }
        continue;
      }
      out += c;
      advance(1);
    }
    t.text = out;
    return t;
  }

  const std::string& s_;
  size_t i_ = 0;
  int line_ = 1;
  int column_ = 1;
};

class Parser {
 public:
  explicit Parser(const std::string& text) : lexer_(text) { tok_ = lexer_.next(); }

  GqlDocument document() {
    GqlDocument doc;
    if (tok_.kind == Tok::End) throw SyntaxError("Invalid syntax: empty document", tok_.line, tok_.column);
    while (tok_.kind != Tok::End) {
      if (isPunct("{")) {
        GqlOperation op;
        op.type = "query";
        op.line = tok_.line;
        op.column = tok_.column;
        op.selections = selectionSet();
        doc.operations.push_back(std::move(op));
      } else if (isName("query") || isName("mutation") || isName("subscription")) {
        doc.operations.push_back(operation());
      } else if (isName("fragment")) {
        GqlFragment fragment = fragmentDefinition();
        if (doc.fragments.count(fragment.name)) {
          throw SyntaxError("Validation error of type DuplicateFragmentName: There can be only one fragment named '" +
                                fragment.name + "'",
                            tok_.line, tok_.column);
        }
        doc.fragments.emplace(fragment.name, std::move(fragment));
      } else {
        fail();
      }
    }
    return doc;
  }

 private:
  bool isPunct(const char* p) const { return tok_.kind == Tok::Punct && tok_.text == p; }
  bool isName(const char* n) const { return tok_.kind == Tok::Name && tok_.text == n; }

  [[noreturn]] void fail() const {
    const std::string what = tok_.kind == Tok::End ? "<EOF>" : tok_.text;
    throw SyntaxError("Invalid syntax with offending token '" + what + "' at line " + std::to_string(tok_.line) +
                          " column " + std::to_string(tok_.column),
                      tok_.line, tok_.column);
  }

  void expectPunct(const char* p) {
    if (!isPunct(p)) fail();
    tok_ = lexer_.next();
  }

  std::string name() {
    if (tok_.kind != Tok::Name) fail();
    std::string n = tok_.text;
    tok_ = lexer_.next();
    return n;
  }

  GqlOperation operation() {
    GqlOperation op;
    op.line = tok_.line;
    op.column = tok_.column;
    op.type = name();
    if (tok_.kind == Tok::Name) op.name = name();
    if (isPunct("(")) {
      tok_ = lexer_.next();
      while (!isPunct(")")) {
        GqlVariable var;
        expectPunct("$");
        var.name = name();
        expectPunct(":");
        var.type = typeReference();
        if (isPunct("=")) {
          tok_ = lexer_.next();
          var.defaultValue = value(true);
        }
        directives();
        op.variables.push_back(std::move(var));
      }
      tok_ = lexer_.next();
    }
    directives();
    op.selections = selectionSet();
    return op;
  }

  std::string typeReference() {
    std::string type;
    if (isPunct("[")) {
      tok_ = lexer_.next();
      type = "[" + typeReference() + "]";
      expectPunct("]");
    } else {
      type = name();
    }
    if (isPunct("!")) {
      tok_ = lexer_.next();
      type += "!";
    }
    return type;
  }

  GqlFragment fragmentDefinition() {
    tok_ = lexer_.next();  // "fragment"
    GqlFragment fragment;
    fragment.name = name();
    if (fragment.name == "on") fail();
    if (!isName("on")) fail();
    tok_ = lexer_.next();
    fragment.typeCondition = name();
    directives();
    fragment.selections = selectionSet();
    return fragment;
  }

  std::vector<GqlSelection> selectionSet() {
    expectPunct("{");
    std::vector<GqlSelection> out;
    while (!isPunct("}")) {
      if (tok_.kind == Tok::End) fail();
      out.push_back(selection());
    }
    tok_ = lexer_.next();
    if (out.empty()) fail();
    return out;
  }

  GqlSelection selection() {
    GqlSelection sel;
    sel.line = tok_.line;
    sel.column = tok_.column;
    if (isPunct("...")) {
      tok_ = lexer_.next();
      if (tok_.kind == Tok::Name && tok_.text != "on") {
        sel.kind = GqlSelection::Kind::FragmentSpread;
        sel.name = name();
        sel.directives = directives();
        return sel;
      }
      sel.kind = GqlSelection::Kind::InlineFragment;
      if (isName("on")) {
        tok_ = lexer_.next();
        sel.typeCondition = name();
      }
      sel.directives = directives();
      sel.selections = selectionSet();
      sel.hasSelectionSet = true;
      return sel;
    }
    sel.kind = GqlSelection::Kind::Field;
    sel.name = name();
    sel.alias = sel.name;
    if (isPunct(":")) {
      tok_ = lexer_.next();
      sel.name = name();
    }
    if (isPunct("(")) sel.arguments = arguments(false);
    sel.directives = directives();
    if (isPunct("{")) {
      sel.selections = selectionSet();
      sel.hasSelectionSet = true;
    }
    return sel;
  }

  Json arguments(bool constant) {
    expectPunct("(");
    Json args = Json::object();
    while (!isPunct(")")) {
      const std::string key = name();
      expectPunct(":");
      args[key] = value(constant);
    }
    tok_ = lexer_.next();
    return args;
  }

  Json directives() {
    Json list = Json::array();
    while (isPunct("@")) {
      tok_ = lexer_.next();
      Json d = {{"name", name()}, {"arguments", Json::object()}};
      if (isPunct("(")) d["arguments"] = arguments(false);
      list.push_back(std::move(d));
    }
    return list;
  }

  Json value(bool constant) {
    const Token t = tok_;
    switch (t.kind) {
      case Tok::Int:
        tok_ = lexer_.next();
        return Json::parse(t.text);
      case Tok::Float:
        tok_ = lexer_.next();
        return Json(std::stod(t.text));
      case Tok::String:
        tok_ = lexer_.next();
        return Json(t.text);
      case Tok::Name:
        tok_ = lexer_.next();
        if (t.text == "true") return true;
        if (t.text == "false") return false;
        if (t.text == "null") return nullptr;
        return Json(t.text);  // an enumeration value travels as its name
      case Tok::Punct:
        if (t.text == "$" && !constant) {
          tok_ = lexer_.next();
          return Json{{"$var", name()}};
        }
        if (t.text == "[") {
          tok_ = lexer_.next();
          Json list = Json::array();
          while (!isPunct("]")) list.push_back(value(constant));
          tok_ = lexer_.next();
          return list;
        }
        if (t.text == "{") {
          tok_ = lexer_.next();
          Json object = Json::object();
          while (!isPunct("}")) {
            const std::string key = name();
            expectPunct(":");
            object[key] = value(constant);
          }
          tok_ = lexer_.next();
          return object;
        }
        fail();
      case Tok::End:
        fail();
    }
    fail();
  }

  Lexer lexer_;
  Token tok_;
};

class Validator {
 public:
  Validator(const GqlDocument& document, const GqlSchema& schema) : doc_(document), schema_(schema) {}

  void selections(const std::vector<GqlSelection>& list, const std::string& type, const std::string& path,
                  std::set<std::string>& visiting) {
    for (const GqlSelection& s : list) {
      switch (s.kind) {
        case GqlSelection::Kind::Field:
          field(s, type, path, visiting);
          break;
        case GqlSelection::Kind::InlineFragment: {
          const std::string condition = s.typeCondition.empty() ? type : s.typeCondition;
          if (!schema_.isComposite(condition)) {
            error("Validation error of type UnknownType: Unknown type " + condition, s);
          } else {
            selections(s.selections, condition, path, visiting);
          }
          break;
        }
        case GqlSelection::Kind::FragmentSpread: {
          const auto it = doc_.fragments.find(s.name);
          if (it == doc_.fragments.end()) {
            error("Validation error of type UndefinedFragment: Undefined fragment " + s.name + " @ '" + path + "'", s);
          } else if (visiting.count(s.name)) {
            error("Validation error of type FragmentCycle: Fragment cycle at " + s.name, s);
          } else if (!schema_.isComposite(it->second.typeCondition)) {
            error("Validation error of type UnknownType: Unknown type " + it->second.typeCondition, s);
          } else {
            visiting.insert(s.name);
            selections(it->second.selections, it->second.typeCondition, path, visiting);
            visiting.erase(s.name);
          }
          break;
        }
      }
    }
  }

  std::vector<GqlError> errors;

 private:
  void field(const GqlSelection& s, const std::string& type, const std::string& path, std::set<std::string>& visiting) {
    const std::string here = path.empty() ? s.alias : path + "/" + s.alias;
    if (s.name == "__typename") {
      if (s.hasSelectionSet) {
        error(
            "Validation error of type SubSelectionNotAllowed: Sub selection not allowed on leaf type String of field "
            "__typename @ '" +
                here + "'",
            s);
      }
      return;
    }
    const GqlFieldType* f = schema_.field(type, s.name);
    if (!f) {
      error("Validation error of type FieldUndefined: Field '" + s.name + "' in type '" + type + "' is undefined @ '" +
                here + "'",
            s);
      return;
    }
    if (schema_.isComposite(f->type)) {
      if (!s.hasSelectionSet) {
        error("Validation error of type SubSelectionRequired: Sub selection required for type " + f->type +
                  " of field " + s.name + " @ '" + here + "'",
              s);
        return;
      }
      selections(s.selections, f->type, here, visiting);
    } else if (s.hasSelectionSet) {
      error("Validation error of type SubSelectionNotAllowed: Sub selection not allowed on leaf type " + f->type +
                " of field " + s.name + " @ '" + here + "'",
            s);
    }
  }

  void error(const std::string& message, const GqlSelection& s) { errors.push_back({message, s.line, s.column}); }

  const GqlDocument& doc_;
  const GqlSchema& schema_;
};

void collectFields(const std::vector<GqlSelection>& list, const std::string& concrete, const GqlDocument& doc,
                   const GqlSchema& schema, const Json& variables, std::vector<const GqlSelection*>& out) {
  for (const GqlSelection& s : list) {
    if (!gqlSelectionIncluded(s, variables)) continue;
    switch (s.kind) {
      case GqlSelection::Kind::Field:
        out.push_back(&s);
        break;
      case GqlSelection::Kind::InlineFragment:
        if (s.typeCondition.empty() || schema.applies(s.typeCondition, concrete)) {
          collectFields(s.selections, concrete, doc, schema, variables, out);
        }
        break;
      case GqlSelection::Kind::FragmentSpread: {
        const auto it = doc.fragments.find(s.name);
        if (it != doc.fragments.end() && schema.applies(it->second.typeCondition, concrete)) {
          collectFields(it->second.selections, concrete, doc, schema, variables, out);
        }
        break;
      }
    }
  }
}

}  // namespace

std::optional<GqlDocument> parseGqlDocument(const std::string& text, GqlError* error) {
  try {
    return Parser(text).document();
  } catch (const SyntaxError& e) {
    if (error) *error = {e.what(), e.line, e.column};
  } catch (const std::exception& e) {
    if (error) *error = {std::string("Invalid syntax: ") + e.what(), 0, 0};
  }
  return std::nullopt;
}

void GqlSchema::addObject(const std::string& name, std::vector<std::pair<std::string, GqlFieldType>> fields) {
  auto& map = objects_[name];
  for (auto& [fieldName, type] : fields) map[fieldName] = type;
}

void GqlSchema::addUnion(const std::string& name, std::vector<std::string> members) {
  unions_[name] = std::set<std::string>(members.begin(), members.end());
}

const GqlFieldType* GqlSchema::field(const std::string& type, const std::string& name) const {
  const auto it = objects_.find(type);
  if (it == objects_.end()) return nullptr;
  const auto f = it->second.find(name);
  return f == it->second.end() ? nullptr : &f->second;
}

bool GqlSchema::applies(const std::string& condition, const std::string& concrete) const {
  if (condition == concrete) return true;
  const auto it = unions_.find(condition);
  return it != unions_.end() && it->second.count(concrete) > 0;
}

std::vector<GqlError> validateGqlOperation(const GqlOperation& operation, const GqlDocument& document,
                                           const GqlSchema& schema) {
  Validator validator(document, schema);
  const std::string root = operation.type == "mutation" ? "Mutation"
                           : operation.type == "query"  ? "Query"
                                                        : "Subscription";
  if (!schema.isObject(root)) {
    return {{"Validation error of type UnknownType: Schema is not configured for " + operation.type + "s.",
             operation.line, operation.column}};
  }
  std::set<std::string> visiting;
  validator.selections(operation.selections, root, "", visiting);
  return validator.errors;
}

Json resolveGqlValue(const Json& value, const Json& variables) {
  if (value.is_object()) {
    if (value.size() == 1 && value.contains("$var")) {
      const std::string name = value["$var"].get<std::string>();
      return variables.is_object() && variables.contains(name) ? variables[name] : Json(nullptr);
    }
    Json out = Json::object();
    for (const auto& [k, v] : value.items()) out[k] = resolveGqlValue(v, variables);
    return out;
  }
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& v : value) out.push_back(resolveGqlValue(v, variables));
    return out;
  }
  return value;
}

bool gqlSelectionIncluded(const GqlSelection& selection, const Json& variables) {
  for (const auto& d : selection.directives) {
    const Json condition = resolveGqlValue(d["arguments"].value("if", Json(nullptr)), variables);
    if (d["name"] == "skip" && condition == true) return false;
    if (d["name"] == "include" && condition != true) return false;
  }
  return true;
}

std::vector<const GqlSelection*> gqlRootFields(const GqlOperation& operation, const GqlDocument& document,
                                               const std::string& rootType, const GqlSchema& schema,
                                               const Json& variables) {
  std::vector<const GqlSelection*> out;
  collectFields(operation.selections, rootType, document, schema, variables, out);
  return out;
}

Json projectGql(const Json& value, const std::vector<GqlSelection>& selections, const GqlDocument& document,
                const GqlSchema& schema, const Json& variables) {
  if (value.is_null()) return nullptr;
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& element : value) out.push_back(projectGql(element, selections, document, schema, variables));
    return out;
  }
  const std::string concrete = value.value("__typename", std::string());
  std::vector<const GqlSelection*> fields;
  collectFields(selections, concrete, document, schema, variables, fields);
  Json out = Json::object();
  for (const GqlSelection* f : fields) {
    Json item;
    if (f->name == "__typename") {
      item = concrete;
    } else if (!value.contains(f->name)) {
      item = nullptr;
    } else if (f->hasSelectionSet) {
      item = projectGql(value[f->name], f->selections, document, schema, variables);
    } else {
      item = value[f->name];
    }
    // The same response key selected twice merges its sub-selections.
    if (out.contains(f->alias) && out[f->alias].is_object() && item.is_object()) {
      for (auto& [k, v] : item.items()) out[f->alias][k] = v;
    } else {
      out[f->alias] = std::move(item);
    }
  }
  return out;
}

}  // namespace vorlane::fake_cloud

/*
 * Writes a syntax tree back out as GraphQL text. Each print() overload starts a new Printer, whose
 * methods recurse through the tree and append to its one string, out, so the order of calls is the
 * order of the text. Methods that can start new lines take the current indentation as a string. A
 * selection set or definition ends without a line break, which the caller adds where one is
 * needed.
 */
#include "lib/graphql/printer.h"

#include <cstdio>

namespace vorlane::graphql {

namespace {

// Writes a one-line string literal. The loop variable is unsigned so that UTF-8 bytes of 0x80 and
// up pass through unchanged; as negative signed chars they would fall into the c < 0x20 branch.
std::string quote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", c);
          out += buf;
        } else {
          out += char(c);
        }
    }
  }
  return out + "\"";
}

// Puts the text on lines of its own, each starting with indent. The first text line must not
// follow the opening quotes directly, because blockStringValue ignores that line when it measures
// the common indentation to remove. Three quotes in a row are escaped; backslashes are written as
// they are.
std::string blockQuote(const std::string& s, const std::string& indent) {
  std::string body;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 3, "\"\"\"") == 0) {
      body += "\\\"\"\"";
      i += 2;
    } else if (s[i] == '\n') {
      body += "\n" + indent;
    } else {
      body += s[i];
    }
  }
  return "\"\"\"\n" + indent + body + "\n" + indent + "\"\"\"";
}

class Printer {
 public:
  std::string out;

  void value(const Value& v) {
    switch (v.kind) {
      case Value::Kind::Variable:
        out += "$" + v.text;
        break;
      case Value::Kind::String:
        out += quote(v.text);
        break;
      case Value::Kind::Null:
        out += "null";
        break;
      case Value::Kind::List: {
        out += "[";
        for (size_t i = 0; i < v.list.size(); ++i) {
          if (i) out += ", ";
          value(v.list[i]);
        }
        out += "]";
        break;
      }
      case Value::Kind::Object: {
        out += "{";
        for (size_t i = 0; i < v.fields.size(); ++i) {
          out += i ? ", " : "";
          out += v.fields[i].name + ": ";
          value(v.fields[i].value);
        }
        out += "}";
        break;
      }
      // Int, Float, Boolean and Enum are written from their stored text, so parsed numbers come
      // out digit for digit as they were read, with no rounding.
      default:
        out += v.text;
    }
  }

  // The ! is added after the inner type, so NonNull around List around Int gives [Int]!. List and
  // NonNull nodes must have inner set, since it is dereferenced without a test.
  void type(const TypeRef& t) {
    switch (t.kind) {
      case TypeRef::Kind::Named:
        out += t.name;
        break;
      case TypeRef::Kind::List:
        out += "[";
        type(*t.inner);
        out += "]";
        break;
      case TypeRef::Kind::NonNull:
        type(*t.inner);
        out += "!";
        break;
    }
  }

  void arguments(const std::vector<Argument>& args) {
    if (args.empty()) return;
    out += "(";
    for (size_t i = 0; i < args.size(); ++i) {
      if (i) out += ", ";
      out += args[i].name + ": ";
      value(args[i].value);
    }
    out += ")";
  }

  // Each directive brings its own leading space, so callers write none before the call and need no
  // test for an empty list.
  void directives(const std::vector<Directive>& ds) {
    for (const auto& d : ds) {
      out += " @" + d.name;
      arguments(d.arguments);
    }
  }

  // The indent is that of the line holding the opening brace, and the caller has already written
  // it. Selections go two spaces deeper, and the closing brace returns to indent.
  void selections(const SelectionSet& set, const std::string& indent) {
    out += "{\n";
    const std::string inner = indent + "  ";
    for (const auto& s : set) {
      out += inner;
      if (auto* f = std::get_if<Field>(&s.node)) {
        if (!f->alias.empty()) out += f->alias + ": ";
        out += f->name;
        arguments(f->arguments);
        directives(f->directives);
        // An empty set means a field without sub-selections; printing braces for it would give
        // text that the parser's selectionSet() rejects.
        if (!f->selections.empty()) {
          out += " ";
          selections(f->selections, inner);
        }
      } else if (auto* sp = std::get_if<FragmentSpread>(&s.node)) {
        out += "..." + sp->name;
        directives(sp->directives);
      } else {
        const auto& inl = std::get<InlineFragment>(s.node);
        out += "...";
        if (!inl.typeCondition.empty()) out += " on " + inl.typeCondition;
        directives(inl.directives);
        out += " ";
        selections(inl.selections, inner);
      }
      out += "\n";
    }
    out += indent + "}";
  }

  // Text with a line break becomes a block string, other text a quoted one. The line break and
  // indent at the end leave out where the described item starts, so the caller continues as if
  // there were no description.
  void description(const std::string& d, const std::string& indent) {
    if (d.empty()) return;
    out += d.find('\n') != std::string::npos ? blockQuote(d, indent) : quote(d);
    out += "\n" + indent;
  }

  void inputValue(const InputValueDefinition& iv, const std::string& indent) {
    description(iv.description, indent);
    out += iv.name + ": ";
    type(iv.type);
    if (iv.hasDefault) {
      out += " = ";
      value(iv.defaultValue);
    }
    directives(iv.directives);
  }

  void argumentDefinitions(const std::vector<InputValueDefinition>& args) {
    if (args.empty()) return;
    out += "(";
    for (size_t i = 0; i < args.size(); ++i) {
      if (i) out += ", ";
      inputValue(args[i], "");
    }
    out += ")";
  }

  void definition(const Definition& d) {
    if (auto* op = std::get_if<OperationDefinition>(&d.node)) {
      // A plain query needs no keyword and is printed starting at the brace. A name, variable or
      // directive cannot be written without the keyword, so any of them rules this out.
      bool shorthand = op->operation == "query" && op->name.empty() && op->variables.empty() && op->directives.empty();
      if (!shorthand) {
        out += op->operation;
        if (!op->name.empty()) out += " " + op->name;
        if (!op->variables.empty()) {
          out += "(";
          for (size_t i = 0; i < op->variables.size(); ++i) {
            const auto& v = op->variables[i];
            if (i) out += ", ";
            out += "$" + v.name + ": ";
            type(v.type);
            if (v.hasDefault) {
              out += " = ";
              value(v.defaultValue);
            }
            directives(v.directives);
          }
          out += ")";
        }
        directives(op->directives);
        out += " ";
      }
      selections(op->selections, "");
    } else if (auto* f = std::get_if<FragmentDefinition>(&d.node)) {
      out += "fragment " + f->name + " on " + f->typeCondition;
      directives(f->directives);
      out += " ";
      selections(f->selections, "");
    } else if (auto* s = std::get_if<SchemaDefinition>(&d.node)) {
      description(s->description, "");
      out += s->extension ? "extend schema" : "schema";
      directives(s->directives);
      if (!s->operationTypes.empty()) {
        out += " {\n";
        for (const auto& o : s->operationTypes) out += "  " + o.operation + ": " + o.type + "\n";
        out += "}";
      }
    } else if (auto* t = std::get_if<TypeDefinition>(&d.node)) {
      typeDefinition(*t);
    } else {
      const auto& dd = std::get<DirectiveDefinition>(d.node);
      description(dd.description, "");
      out += "directive @" + dd.name;
      argumentDefinitions(dd.arguments);
      if (dd.repeatable) out += " repeatable";
      out += " on ";
      for (size_t i = 0; i < dd.locations.size(); ++i) out += (i ? " | " : "") + dd.locations[i];
    }
  }

  void typeDefinition(const TypeDefinition& t) {
    description(t.description, "");
    if (t.extension) out += "extend ";
    using K = TypeDefinition::Kind;
    // Indexed by the numeric value of Kind, so the words must stay in the order of the enumerators
    // in TypeDefinition::Kind; a new kind needs an entry here too.
    static const char* keywords[] = {"scalar", "type", "interface", "union", "enum", "input"};
    out += std::string(keywords[int(t.kind)]) + " " + t.name;
    if (!t.interfaces.empty()) {
      out += " implements ";
      for (size_t i = 0; i < t.interfaces.size(); ++i) out += (i ? " & " : "") + t.interfaces[i];
    }
    directives(t.directives);
    switch (t.kind) {
      case K::Scalar:
        break;
      case K::Object:
      case K::Interface:
        // With no fields the braces are left out; the parser's typeDefinition() reads a missing
        // block as an empty list.
        if (t.fields.empty()) break;
        out += " {\n";
        for (const auto& f : t.fields) {
          out += "  ";
          description(f.description, "  ");
          out += f.name;
          argumentDefinitions(f.arguments);
          out += ": ";
          type(f.type);
          directives(f.directives);
          out += "\n";
        }
        out += "}";
        break;
      case K::Union:
        if (t.members.empty()) break;
        out += " = ";
        for (size_t i = 0; i < t.members.size(); ++i) out += (i ? " | " : "") + t.members[i];
        break;
      case K::Enum:
        if (t.values.empty()) break;
        out += " {\n";
        for (const auto& v : t.values) {
          out += "  ";
          description(v.description, "  ");
          out += v.name;
          directives(v.directives);
          out += "\n";
        }
        out += "}";
        break;
      case K::InputObject:
        if (t.inputFields.empty()) break;
        out += " {\n";
        for (const auto& f : t.inputFields) {
          out += "  ";
          inputValue(f, "  ");
          out += "\n";
        }
        out += "}";
        break;
    }
  }
};

}  // namespace

// The separator goes only between definitions, so an empty document gives an empty string and the
// last definition has no line break after it.
std::string print(const Document& doc) {
  Printer p;
  for (size_t i = 0; i < doc.definitions.size(); ++i) {
    if (i) p.out += "\n\n";
    p.definition(doc.definitions[i]);
  }
  return p.out;
}

std::string print(const Definition& def) {
  Printer p;
  p.definition(def);
  return p.out;
}

std::string print(const Value& value) {
  Printer p;
  p.value(value);
  return p.out;
}

std::string print(const TypeRef& type) {
  Printer p;
  p.type(type);
  return p.out;
}

}  // namespace vorlane::graphql

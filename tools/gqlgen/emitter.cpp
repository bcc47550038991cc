#include "tools/gqlgen/emitter.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace vorlane::gqlgen {

namespace {

// C++ keywords, and platform macros that clash with schema names.
const std::set<std::string> kReserved = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch", "char",
    "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr", "constinit",
    "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete", "do", "double",
    "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if",
    "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr", "operator", "or",
    "or_eq", "private", "protected", "public", "register", "reinterpret_cast", "requires", "return", "short", "signed",
    "sizeof", "static", "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local", "throw",
    "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void", "volatile",
    "wchar_t", "while", "xor", "xor_eq",
    // X11 and other platform macros
    "None", "Bool", "Status", "True", "False", "Success", "Always", "Above", "Below", "Expose", "KeyPress",
    "KeyRelease", "FocusIn", "FocusOut", "CursorShape", "Unsorted", "emit", "signals", "slots", "foreach", "DELETE",
    "ERROR", "IN", "OUT", "OPTIONAL", "NULL", "EOF", "unix", "linux", "major", "minor"};

// Names of the runtime's own members that a field must not hide.
const std::set<std::string> kRecordMembers = {"fields",     "desc",       "hash",    "init",      "toJson",
                                              "toString",   "create",     "rebuild", "toBuilder", "fromJson",
                                              "serializer", "descriptor", "self",    "as",        "unionDescriptor",
                                              "of",         "build",      "update",  "replace",   "ptr"};
const std::set<std::string> kEnumMembers = {"name",       "index",    "fromIndex", "valueOf",   "values",
                                            "serializer", "toString", "hash",      "descriptor"};

std::string ident(const std::string& wire) {
  if (wire == "__typename") return "G__typename";
  if (kReserved.count(wire) || kRecordMembers.count(wire)) return wire + "_";
  return wire;
}

std::string enumIdent(const std::string& v) {
  if (kReserved.count(v) || kEnumMembers.count(v)) return v + "_";
  return v;
}

std::string logical(FieldKind k, const std::string& ref) {
  switch (k) {
    case FieldKind::Text:
      return "std::string";
    case FieldKind::Int:
      return "int64_t";
    case FieldKind::Real:
      return "double";
    case FieldKind::Bool:
      return "bool";
    default:
      return ref;
  }
}

std::string elementLogical(const ValueType& t) {
  std::string e = logical(t.elementKind, t.elementRef);
  return t.elementNullable ? "std::optional<" + e + ">" : e;
}

const char* kindName(FieldKind k) {
  switch (k) {
    case FieldKind::Text:
      return "Text";
    case FieldKind::Int:
      return "Int";
    case FieldKind::Real:
      return "Real";
    case FieldKind::Bool:
      return "Bool";
    case FieldKind::Enum:
      return "Enum";
    case FieldKind::Record:
      return "Record";
    case FieldKind::Union:
      return "Union";
    case FieldKind::List:
      return "List";
    case FieldKind::JsonObject:
      return "JsonObject";
    case FieldKind::Document:
      return "Document";
    case FieldKind::Operation:
      return "Operation";
    case FieldKind::Callback:
      return "Callback";
  }
  return "";
}

const char* familyEnum(Family f) {
  switch (f) {
    case Family::OpReq:
      return "OpReq";
    case Family::FragReq:
      return "FragReq";
    case Family::Vars:
      return "Vars";
    case Family::Data:
      return "Data";
    case Family::Nested:
      return "Nested";
    case Family::Base:
      return "Base";
    case Family::As:
      return "As";
    case Family::Input:
      return "Input";
    case Family::Scalar:
      return "Scalar";
  }
  return "";
}

// The descriptor object an enumeration, record or union reference points at.
std::string descRef(FieldKind k, const std::string& ref) {
  if (k == FieldKind::Enum) return ref == "gql::FetchPolicy" ? "&gql::kFetchPolicy" : "&desc::k" + ref;
  if (k == FieldKind::Record || k == FieldKind::Union) return "&desc::k" + ref;
  return "nullptr";
}

// Return type of a record getter; interfaces name their own nested interfaces.
std::string getterType(const FieldModel& f) {
  const ValueType& t = f.type;
  switch (t.kind) {
    case FieldKind::Text:
      return f.required ? "const std::string&" : "std::optional<std::string>";
    case FieldKind::Int:
    case FieldKind::Real:
    case FieldKind::Bool:
    case FieldKind::Enum: {
      std::string l = logical(t.kind, t.ref);
      return f.required ? l : "std::optional<" + l + ">";
    }
    case FieldKind::Record:
    case FieldKind::Union:
      return f.required ? "const " + t.ref + "&" : "const " + t.ref + "*";
    case FieldKind::List: {
      std::string v = "gql::ListView<" + elementLogical(t) + ">";
      return f.required ? v : "std::optional<" + v + ">";
    }
    case FieldKind::JsonObject:
      return f.required ? "const gql::Json&" : "const gql::Json*";
    case FieldKind::Document:
    case FieldKind::Operation:
      return "const gql::OperationDoc&";
    case FieldKind::Callback:
      return "const gql::UpdateResult*";
  }
  return "";
}

std::string getterBody(const FieldModel& f, int i) {
  const ValueType& t = f.type;
  std::string idx = std::to_string(i);
  switch (t.kind) {
    case FieldKind::Text:
      if (f.required) return "return std::get<std::string>(fields()[" + idx + "].v);";
      return "return gql::fieldAs<std::optional<std::string>>(*this, " + idx + ");";
    case FieldKind::Int:
    case FieldKind::Real:
    case FieldKind::Bool:
    case FieldKind::Enum:
    case FieldKind::Record:
    case FieldKind::Union: {
      std::string l = logical(t.kind, t.ref);
      if (!f.required) l = "std::optional<" + l + ">";
      return "return gql::fieldAs<" + l + ">(*this, " + idx + ");";
    }
    case FieldKind::List:
      return std::string("return gql::") + (f.required ? "listAs<" : "optListAs<") + elementLogical(t) + ">(*this, " +
             idx + ");";
    case FieldKind::JsonObject:
      if (f.required) return "return std::get<gql::Json>(fields()[" + idx + "].v);";
      return "return std::get_if<gql::Json>(&fields()[" + idx + "].v);";
    case FieldKind::Document:
    case FieldKind::Operation:
      return "return *std::get<gql::OperationPtr>(fields()[" + idx + "].v);";
    case FieldKind::Callback:
      return "const auto* p = std::get_if<gql::UpdateResultPtr>(&fields()[" + idx +
             "].v); return p ? p->get() : nullptr;";
  }
  return "";
}

// Writes one member: its declaration into the class body and its definition into the source, so
// that users of the header compile declarations only and the templates behind the bodies are
// instantiated once, in the area's own translation unit.
struct Members {
  std::ostream& h;
  std::ostream* c;  // null while only the header is written
  std::string cls;

  void add(const std::string& ret, const std::string& nameAndParams, const std::string& qualifiers,
           const std::string& body, const std::string& headerSuffix = "") const {
    h << "  " << ret << " " << nameAndParams << qualifiers << headerSuffix << ";\n";
    // "static" belongs to the declaration only.
    const std::string out = ret.rfind("static ", 0) == 0 ? ret.substr(7) : ret;
    if (c) *c << out << " " << cls << "::" << nameAndParams << qualifiers << " { " << body << " }\n";
  }
  void ctor(const std::string& params, const std::string& init, bool isExplicit) const {
    h << "  " << (isExplicit ? "explicit " : "") << cls << "(" << params << ");\n";
    if (c) *c << cls << "::" << cls << "(" << params << ") : " << init << " {}\n";
  }
};

void builderAccessors(const Members& m, const KindModel& k, const FieldModel& f, int i) {
  const std::string b = k.name + "Builder";
  const std::string n = ident(f.name);
  const std::string setter = "set_" + (f.name == "__typename" ? std::string("G__typename") : f.name);
  const std::string idx = std::to_string(i);
  const ValueType& t = f.type;
  // A getter giving `none` for an unset field, else `some` of its value `v`; a setter storing
  // `stored` of its argument `v`, or clearing the field for an empty one.
  const auto nullable = [&](const std::string& type, const std::string& none, const std::string& some,
                            const std::string& param, const std::string& stored) {
    m.add(type, n + "()", " const",
          "const auto& v = b_->get(" + idx + "); return v.isNull() ? " + none + " : " + some + ";");
    m.add(b + "&", setter + "(" + param + " v)", "",
          "b_->set(" + idx + ", v ? gql::Value(" + stored + ") : gql::Value()); return *this;");
  };
  switch (t.kind) {
    case FieldKind::Text:
    case FieldKind::Int:
    case FieldKind::Real:
    case FieldKind::Bool:
    case FieldKind::Enum: {
      std::string l = logical(t.kind, t.ref);
      m.add("std::optional<" + l + ">", n + "()", " const", "return getValue<" + l + ">(" + idx + ");");
      m.add(b + "&", setter + "(std::optional<" + l + "> v)", "",
            "setValue<" + l + ">(" + idx + ", std::move(v)); return *this;");
      break;
    }
    case FieldKind::Record:
      m.add(t.ref + "Builder", n + "()", "", "return " + t.ref + "Builder(b_->nested(" + idx + "));");
      m.add(b + "&", setter + "(const std::optional<" + t.ref + "Builder>& v)", "",
            "setNested(" + idx + ", v); return *this;");
      break;
    case FieldKind::Union:
      m.add("const " + t.ref + "*", n + "()", " const", "return getValue<" + t.ref + ">(" + idx + ");");
      m.add(b + "&", setter + "(std::shared_ptr<const " + t.ref + "> v)", "",
            "setValue<" + t.ref + ">(" + idx + ", std::move(v)); return *this;");
      break;
    case FieldKind::List: {
      std::string e = elementLogical(t);
      m.add("gql::ListBuilder<" + e + ">", n + "()", "", "return listAt<" + e + ">(" + idx + ");");
      m.add(b + "&", setter + "(const std::optional<gql::ListBuilder<" + e + ">>& v)", "",
            "setList<" + e + ">(" + idx + ", v); return *this;");
      break;
    }
    case FieldKind::JsonObject:
      nullable("std::optional<gql::Json>", "std::nullopt", "std::optional<gql::Json>(std::get<gql::Json>(v.v))",
               "std::optional<gql::Json>", "std::move(*v)");
      break;
    case FieldKind::Document:
    case FieldKind::Operation:
      nullable("const gql::OperationDoc*", "nullptr", "std::get<gql::OperationPtr>(v.v).get()", "gql::OperationPtr",
               "std::move(v)");
      break;
    case FieldKind::Callback:
      m.add(
          "const gql::UpdateResult*", n + "()", " const",
          "const auto* p = std::get_if<gql::UpdateResultPtr>(&b_->get(" + idx + ").v); return p ? p->get() : nullptr;");
      m.add(b + "&", setter + "(gql::UpdateResult v)", "",
            "b_->set(" + idx +
                ", v ? gql::Value(std::make_shared<const gql::UpdateResult>(std::move(v))) : gql::Value()); return "
                "*this;");
      break;
  }
}

void emitEnum(std::ostream& o, const EnumModel& e) {
  o << "class " << e.name << " final : public gql::EnumBase<" << e.name << "> {\n public:\n";
  for (const auto& v : e.values) o << "  static const " << e.name << " " << enumIdent(v) << ";\n";
  o << "  static const gql::EnumDesc& descriptor() { return gql::desc::k" << e.name << "; }\n\n private:\n";
  o << "  friend class gql::EnumBase<" << e.name << ">;\n";
  o << "  constexpr explicit " << e.name << "(int i) : EnumBase(i) {}\n};\n";
  for (size_t i = 0; i < e.values.size(); ++i)
    o << "inline constexpr " << e.name << " " << e.name << "::" << enumIdent(e.values[i]) << "{" << i << "};\n";
  o << "\n";
}

bool isObjectList(const FieldModel& f) {
  return f.type.kind == FieldKind::List &&
         (f.type.elementKind == FieldKind::Record || f.type.elementKind == FieldKind::Union);
}

// What a record gives an interface's list getter: its stored list.
std::string listHook(const FieldModel& f) { return ident(f.name) + "__list"; }

void emitInterface(std::ostream& h, std::ostream* c, const InterfaceModel& im) {
  // Virtual bases: a record may reach one interface through several others.
  h << "class " << im.name;
  for (size_t i = 0; i < im.bases.size(); ++i) h << (i ? ", " : " : ") << "public virtual " << im.bases[i];
  h << " {\n public:\n  virtual ~" << im.name << "() = default;\n";
  const Members m{h, c, im.name};
  for (const auto& f : im.fields) {
    if (!isObjectList(f)) {
      h << "  virtual " << getterType(f) << " " << ident(f.name) << "() const = 0;\n";
      continue;
    }
    // A list cannot be a covariant return: the interface views the record's list with its
    // own element interface, and the record's getter of the same name hides this one.
    const std::string e = f.type.elementNullable ? "const " + f.type.elementRef + "*" : f.type.elementRef;
    const std::string view = "gql::ListView<" + e + ">";
    h << "  virtual gql::ListPtr " << listHook(f) << "() const = 0;\n";
    m.add(f.required ? view : "std::optional<" + view + ">", ident(f.name) + "()", " const",
          "return " + (f.required ? view + "(" : "gql::optListView<" + e + ">(") + listHook(f) + "());");
  }
  h << "};\n\n";
}

// The list fields of every interface a record implements, with their bases.
std::set<std::string> interfaceLists(const KindModel& k, const std::map<std::string, const InterfaceModel*>& ifaces) {
  std::set<std::string> out, seen;
  std::function<void(const std::string&)> visit = [&](const std::string& name) {
    auto it = ifaces.find(name);
    if (it == ifaces.end() || !seen.insert(name).second) return;
    for (const auto& f : it->second->fields)
      if (isObjectList(f)) out.insert(f.name);
    for (const auto& b : it->second->bases) visit(b);
  };
  for (const auto& i : k.interfaces) visit(i);
  return out;
}

void emitKind(std::ostream& h, std::ostream* c, const KindModel& k, const std::set<std::string>& lists) {
  std::string extra;
  for (const auto& i : k.interfaces) extra += ", public virtual " + i;
  if (k.abstractUnion) {
    h << "class " << k.name << " : public gql::RecordData" << extra << " {\n public:\n";
    h << "  static const gql::UnionDesc& unionDescriptor() { return gql::desc::k" << k.name << "; }\n";
    const Members m{h, c, k.name};
    m.add("const std::string&", "G__typename()", " const", "return std::get<std::string>(fields()[0].v);");
    h << "  // The variant or fallback this value is, or null.\n";
    h << "  template <class V>\n  const V* as() const {\n"
         "    return &desc() == &V::descriptor() ? static_cast<const V*>(this) : nullptr;\n  }\n};\n\n";
    return;
  }
  const std::string b = k.name + "Builder";
  std::string base = k.unionParent.empty() ? "" : ", " + k.unionParent;
  const std::string recordBase = "gql::Record<" + k.name + ", " + b + base + ">";
  h << "class " << k.name << " final : public " << recordBase << extra << " {\n public:\n";
  h << "  static const gql::RecordDesc& descriptor() { return gql::desc::k" << k.name << "; }\n";
  const Members m{h, c, k.name};
  if (k.family == Family::Scalar)
    m.add("static std::shared_ptr<const " + k.name + ">", "of(std::optional<std::string> value)", "",
          "return create([&](" + b + "& b) { b.set_value(std::move(value)); });");
  for (size_t i = 0; i < k.fields.size(); ++i) {
    const auto& f = k.fields[i];
    m.add(getterType(f), ident(f.name) + "()", " const", getterBody(f, int(i)));
    if (lists.count(f.name))
      m.add("gql::ListPtr", listHook(f) + "()", " const", "return gql::listPtrAt(*this, " + std::to_string(i) + ");",
            " override");
  }
  if (k.family == Family::OpReq) {
    // The result record of a response's data.
    const std::string data = std::find_if(k.fields.begin(), k.fields.end(), [](const FieldModel& f) {
                               return f.name == "optimisticResponse";
                             })->type.ref;
    m.add("static std::shared_ptr<const " + data + ">", "parseData(const gql::Json& data)", "",
          "return " + data + "::fromJson(data);");
    m.add("gql::Request", "execRequest()", " const", "return gql::execRequestOf(*this);");
  }
  h << "};\n\n";
  h << "class " << b << " final : public gql::BuilderHandle {\n public:\n";
  const Members mb{h, c, b};
  mb.ctor("", "BuilderHandle(gql::freshBuilder(&gql::desc::k" + k.name + "))", false);
  mb.ctor("gql::BuilderPtr b", "BuilderHandle(std::move(b))", true);
  for (size_t i = 0; i < k.fields.size(); ++i) builderAccessors(mb, k, k.fields[i], int(i));
  mb.add(b + "&", "update(const std::function<void(" + b + "&)>& f)", "", "f(*this); return *this;");
  mb.add(b + "&", "replace(std::shared_ptr<const " + k.name + "> other)", "",
         "b_->replace(std::move(other)); return *this;");
  mb.add("std::shared_ptr<const " + k.name + ">", "build()", "", "return buildAs<" + k.name + ">();");
  h << "};\n";
  // The record base's members are compiled once, in the area's source.
  h << "extern template class " << recordBase << ";\n\n";
  if (c) *c << "template class " << recordBase << ";\n\n";
}

// The interfaces and record kinds of an area, or of one of its operations or fragments when
// `unit` is given: their class bodies into `h`, the definitions of their members into `c` when
// given.
void emitClasses(std::ostream& h, std::ostream* c, const AreaModel& area, const std::vector<AreaModel>& all,
                 const std::string* unit = nullptr) {
  auto mine = [&](const std::string& u) { return !unit || u == *unit; };
  // Interfaces after the ones of the same unit they derive from, and after the element
  // interfaces of their lists, which their list getters need complete; those of other units
  // come with their headers.
  std::map<std::string, const InterfaceModel*> local;
  for (const auto& i : area.interfaces)
    if (mine(i.unit)) local[i.name] = &i;
  std::set<std::string> emitted;
  std::function<void(const InterfaceModel&)> emit = [&](const InterfaceModel& im) {
    if (!emitted.insert(im.name).second) return;
    for (const auto& b : im.bases)
      if (local.count(b)) emit(*local[b]);
    for (const auto& f : im.fields)
      if (isObjectList(f) && local.count(f.type.elementRef)) emit(*local[f.type.elementRef]);
    emitInterface(h, c, im);
  };
  for (const auto& i : area.interfaces)
    if (mine(i.unit)) emit(i);
  std::map<std::string, const InterfaceModel*> allIfaces;
  for (const auto& a : all)
    for (const auto& i : a.interfaces) allIfaces[i.name] = &i;
  for (const auto& k : area.kinds)
    if (mine(k.unit)) emitKind(h, c, k, interfaceLists(k, allIfaces));
}

}  // namespace

std::string snakeName(const std::string& name) {
  // Kept in step with vorlane_gql_header_name() in gql/CMakeLists.txt, which lists the headers
  // for the build before gqlgen runs.
  static const std::regex wordStart("([a-z0-9])([A-Z])"), acronymEnd("([A-Z])([A-Z][a-z])");
  std::string s = std::regex_replace(std::regex_replace(name, wordStart, "$1_$2"), acronymEnd, "$1_$2");
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
  return s;
}

namespace {

const char* const kBanner = "// Generated by gqlgen from the GraphQL schema and documents. Do not edit.\n";
// The schema's kinds are shared by every run of the generator, fixtures included.
const std::string kSchemaPrefix = "gql/";

std::string unitHeader(const AreaModel& area, const std::string& unit, const EmitOptions& options) {
  return options.includePrefix + area.name + "/" + snakeName(unit) + ".h";
}

// A schema type's own header, by its class name ("GFilterBlockInput" -> gql/schema/filter_block_input.h).
std::string schemaHeader(const std::string& cls) { return kSchemaPrefix + "schema/" + snakeName(cls.substr(1)) + ".h"; }

std::string areaPrefix(const AreaModel& area, const EmitOptions& options) {
  return area.name == "schema" ? kSchemaPrefix : options.includePrefix;
}

// Where every generated class is defined, and whether it has a builder.
struct Layout {
  std::map<std::string, std::string> headers;
  std::set<std::string> records;  // kinds with a builder

  const std::string& headerOf(const std::string& cls) const {
    auto it = headers.find(cls);
    if (it == headers.end()) throw std::runtime_error("no generated header defines " + cls);
    return it->second;
  }
};

Layout layoutOf(const std::vector<AreaModel>& all, const EmitOptions& options) {
  Layout l;
  for (const auto& a : all) {
    for (const auto& e : a.enums) l.headers[e.name] = schemaHeader(e.name);
    for (const auto& i : a.interfaces) l.headers[i.name] = unitHeader(a, i.unit, options);
    for (const auto& k : a.kinds) {
      l.headers[k.name] = a.name == "schema" ? schemaHeader(k.name) : unitHeader(a, k.unit, options);
      if (!k.abstractUnion) l.records.insert(k.name);
    }
  }
  return l;
}

// The classes one header defines.
struct Group {
  std::string path;
  std::vector<const EnumModel*> enums;
  std::vector<const InterfaceModel*> interfaces;
  std::vector<const KindModel*> kinds;
};

void collectRefs(const std::vector<FieldModel>& fields, std::set<std::string>& refs) {
  for (const auto& f : fields)
    for (const std::string* r : {&f.type.ref, &f.type.elementRef})
      if (!r->empty()) refs.insert(*r);
}

// A header of its own for a group of classes: the runtime, the headers of the classes its
// classes derive from or name (forward declarations for those that may name it back).
std::string emitGroup(const Group& g, const std::string& what, const AreaModel& area, const std::vector<AreaModel>& all,
                      const Layout& layout, const std::string* unit) {
  std::set<std::string> own, refs, bases;
  for (const auto* e : g.enums) own.insert(e->name);
  for (const auto* i : g.interfaces) {
    own.insert(i->name);
    collectRefs(i->fields, refs);
    bases.insert(i->bases.begin(), i->bases.end());
  }
  bool request = false;
  for (const auto* k : g.kinds) {
    own.insert(k->name);
    collectRefs(k->fields, refs);
    bases.insert(k->interfaces.begin(), k->interfaces.end());
    if (!k->unionParent.empty()) bases.insert(k->unionParent);
    request = request || k->family == Family::OpReq;
  }
  std::set<std::string> runtime, includes, forward;
  runtime.insert(g.kinds.empty() ? "gql/runtime/typed.h" : "gql/runtime/record_base.h");
  if (request) runtime.insert("gql/runtime/request.h");
  for (const auto& b : bases)
    if (!own.count(b)) includes.insert(layout.headerOf(b));
  for (const auto& r : refs) {
    if (own.count(r)) continue;
    if (r == "gql::FetchPolicy") {
      runtime.insert("gql/runtime/fetch_policy.h");
      continue;
    }
    includes.insert(layout.headerOf(r));
    if (layout.records.count(r)) forward.insert(r);
  }
  includes.erase(g.path);
  std::ostringstream o;
  o << "#pragma once\n\n" << kBanner << "// " << what << "\n\n";
  if (!g.kinds.empty()) o << "#include <cstdint>\n#include <memory>\n#include <optional>\n#include <string>\n\n";
  for (const auto& inc : runtime) o << "#include \"" << inc << "\"\n";
  for (const auto& inc : includes) o << "#include \"" << inc << "\"\n";
  o << "\nnamespace vorlane::gql {\n\n";
  for (const auto* e : g.enums) o << "class " << e->name << ";\n";
  for (const auto* i : g.interfaces) o << "class " << i->name << ";\n";
  for (const auto* k : g.kinds) {
    o << "class " << k->name << ";\n";
    if (!k->abstractUnion) o << "class " << k->name << "Builder;\n";
  }
  for (const auto& f : forward) o << "class " << f << ";\nclass " << f << "Builder;\n";
  o << "\nnamespace desc {\n";
  for (const auto* e : g.enums) o << "extern const gql::EnumDesc k" << e->name << ";\n";
  for (const auto* k : g.kinds)
    o << "extern const gql::" << (k->abstractUnion ? "UnionDesc" : "RecordDesc") << " k" << k->name << ";\n";
  o << "}  // namespace desc\n\n";
  for (const auto* e : g.enums) emitEnum(o, *e);
  if (unit) {
    emitClasses(o, nullptr, area, all, unit);
  } else {
    // A schema type: one record kind.
    std::map<std::string, const InterfaceModel*> none;
    for (const auto* k : g.kinds) emitKind(o, nullptr, *k, interfaceLists(*k, none));
  }
  o << "}  // namespace vorlane::gql\n";
  return o.str();
}

// Forward declarations of every class of an area.
std::string emitForward(const AreaModel& area) {
  std::ostringstream o;
  o << "#pragma once\n\n"
    << kBanner << "// Forward declarations of the classes of the area " << area.name
    << ".\n\nnamespace vorlane::gql {\n\n";
  for (const auto& e : area.enums) o << "class " << e.name << ";\n";
  for (const auto& i : area.interfaces) o << "class " << i.name << ";\n";
  for (const auto& k : area.kinds) {
    o << "class " << k.name << ";\n";
    if (!k.abstractUnion) o << "class " << k.name << "Builder;\n";
  }
  o << "\n}  // namespace vorlane::gql\n";
  return o.str();
}

void addFile(std::vector<GeneratedFile>& files, std::map<std::string, std::string>& owners, std::string path,
             const std::string& owner, std::string content) {
  auto [it, fresh] = owners.emplace(path, owner);
  if (!fresh) throw std::runtime_error(it->second + " and " + owner + " both map to " + path + "; rename one");
  files.push_back(GeneratedFile{std::move(path), std::move(content)});
}

}  // namespace

std::vector<GeneratedFile> emitFiles(const std::vector<AreaModel>& all, const EmitOptions& options,
                                     bool skipSchemaArea) {
  const Layout layout = layoutOf(all, options);
  std::vector<GeneratedFile> files;
  std::map<std::string, std::string> owners;  // path -> what it is generated for
  for (const auto& area : all) {
    if (skipSchemaArea && area.name == "schema") continue;
    const std::string id = area.name;
    const std::string prefix = areaPrefix(area, options);
    std::vector<std::string> parts;
    if (area.name == "schema") {
      for (const auto& e : area.enums) {
        Group g{schemaHeader(e.name), {&e}, {}, {}};
        addFile(files, owners, g.path, "enum " + e.name.substr(1),
                emitGroup(g, "The schema's enumeration " + e.name.substr(1) + ".", area, all, layout, nullptr));
        parts.push_back(g.path);
      }
      for (const auto& k : area.kinds) {
        Group g{schemaHeader(k.name), {}, {}, {&k}};
        const std::string what = std::string(k.family == Family::Scalar ? "scalar " : "input ") + k.name.substr(1);
        addFile(files, owners, g.path, what,
                emitGroup(g, "The record of the schema's " + what + ".", area, all, layout, nullptr));
        parts.push_back(g.path);
      }
    } else {
      for (const auto& u : area.units) {
        Group g{unitHeader(area, u.name, options), {}, {}, {}};
        for (const auto& i : area.interfaces)
          if (i.unit == u.name) g.interfaces.push_back(&i);
        for (const auto& k : area.kinds)
          if (k.unit == u.name) g.kinds.push_back(&k);
        const std::string what = u.kind + " " + u.name;
        addFile(files, owners, g.path, what + " (" + u.file + ")",
                emitGroup(g, "The records of the " + what + ".", area, all, layout, &u.name));
        parts.push_back(g.path);
      }
    }
    addFile(files, owners, prefix + id + "_fwd.h", "the forward declarations of area " + area.name, emitForward(area));
    std::ostringstream umbrella;
    umbrella << "#pragma once\n\n"
             << kBanner << "// Every record of the area " << area.name
             << "; a source that uses a few of them includes their own headers instead.\n\n";
    umbrella << "#include \"" << prefix << id << "_fwd.h\"\n";
    if (parts.empty()) umbrella << "#include \"gql/runtime/serializers.h\"\n";
    for (const auto& p : parts) umbrella << "#include \"" << p << "\"\n";
    umbrella << "\nnamespace vorlane::gql::desc {\nextern const gql::AreaTables kArea_" << id
             << ";\n}  // namespace vorlane::gql::desc\n";
    addFile(files, owners, prefix + id + ".h", "area " + area.name, umbrella.str());
    addFile(files, owners, prefix + id + ".cpp", "area " + area.name, emitSource(area, all, options));
  }
  if (!options.selfRegister)
    addFile(files, owners, options.includePrefix + "registry.cpp", "the registry", emitRegistry(all));
  return files;
}

std::string emitSource(const AreaModel& area, const std::vector<AreaModel>& all, const EmitOptions& options) {
  std::ostringstream o;
  const std::string id = area.name;
  o << "// Generated by gqlgen from the GraphQL schema and documents. Do not edit.\n\n";
  o << "#include \"" << areaPrefix(area, options) << id << ".h\"\n\n#include \"gql/runtime/record_base_impl.h\"\n\n";
  {
    std::ostringstream discarded, members;
    emitClasses(discarded, &members, area, all);
    o << "namespace vorlane::gql {\n\n" << members.str() << "\n}  // namespace vorlane::gql\n\n";
  }
  o << "namespace vorlane::gql::desc {\n\nnamespace {\n\n";
  for (const auto& [name, text] : area.documents)
    o << "const char* const " << name << " = R\"gql(" << text << ")gql\";\n";
  if (!area.documents.empty()) o << "\n";
  for (const auto& e : area.enums) {
    o << "const char* const kValues" << e.name << "[] = {";
    for (size_t i = 0; i < e.values.size(); ++i) o << (i ? ", " : "") << quoted(e.values[i]);
    o << "};\n";
  }
  // The fields' rows hold indices into the area's tables of names and addresses, each address
  // and name once; index 0 of every table is none.
  std::string names;
  std::map<std::string, size_t> nameAt;
  std::vector<std::string> refs{"nullptr"}, elements{"nullptr"}, presets{"nullptr"};
  std::map<std::string, size_t> refAt, elementAt, presetAt;
  auto indexOf = [](std::vector<std::string>& table, std::map<std::string, size_t>& at, const std::string& entry) {
    if (entry == "nullptr") return size_t{0};
    auto [it, added] = at.emplace(entry, table.size());
    if (added) table.push_back(entry);
    // The rows hold these indices in 16 bits.
    if (it->second > 0xFFFF) throw std::runtime_error("an area names more than 65,535 field types; split it");
    return it->second;
  };
  std::ostringstream rows;
  for (const auto& k : area.kinds) {
    if (k.abstractUnion || k.fields.empty()) continue;
    for (size_t i = 0; i < k.fields.size(); ++i) {
      const auto& f = k.fields[i];
      if (!f.preset.empty())
        o << "gql::Value preset" << k.name << "_" << i << "() {\n  static const gql::Value v = " << f.preset
          << ";\n  return v;\n}\n";
      if (f.type.kind == FieldKind::List)
        o << "const gql::TypeDesc kElement" << k.name << "_" << i << "{gql::Kind::" << kindName(f.type.elementKind)
          << ", " << (f.type.elementNullable ? "true" : "false") << ", "
          << descRef(f.type.elementKind, f.type.elementRef) << ", nullptr};\n";
    }
    rows << "const gql::FieldRow kFields" << k.name << "[] = {\n";
    for (size_t i = 0; i < k.fields.size(); ++i) {
      const auto& f = k.fields[i];
      auto [name, added] = nameAt.emplace(f.name, names.size());
      if (added) names += f.name + '\0';
      const std::string suffix = k.name + "_" + std::to_string(i);
      rows << "    {" << name->second << ", " << indexOf(refs, refAt, descRef(f.type.kind, f.type.ref)) << ", "
           << indexOf(elements, elementAt, f.type.kind == FieldKind::List ? "&kElement" + suffix : "nullptr") << ", "
           << indexOf(presets, presetAt, f.preset.empty() ? "nullptr" : "&preset" + suffix)
           << ", gql::Kind::" << kindName(f.type.kind) << ", " << (f.required ? "true" : "false") << ", "
           << (f.secret ? "true" : "false") << "},\n";
    }
    rows << "};\n";
  }
  const bool anyFields = !names.empty();
  if (anyFields) {
    // One literal a name, each ended by its zero: a zero escape never runs into the next name.
    o << "const char kFieldNames[] =";
    for (size_t at = 0; at < names.size();) {
      const size_t end = names.find('\0', at);
      std::string piece = quoted(names.substr(at, end - at));
      o << "\n    " << piece.insert(piece.size() - 1, "\\0");
      at = end + 1;
    }
    o << ";\n";
    auto table = [&o](const char* declaration, const std::vector<std::string>& entries) {
      o << declaration << " = {";
      for (size_t i = 0; i < entries.size(); ++i) o << (i ? ", " : "") << entries[i];
      o << "};\n";
    };
    table("const void* const kFieldRefs[]", refs);
    table("const gql::TypeDesc* const kFieldElements[]", elements);
    table("gql::Value (*const kFieldPresets[])()", presets);
    o << "const gql::FieldLinks kFieldLinks{kFieldNames, kFieldRefs, kFieldElements, kFieldPresets};\n";
  }
  o << rows.str();
  for (const auto& u : area.unions) {
    o << "const gql::UnionVariant kVariants" << u.name << "[] = {\n";
    for (const auto& [t, v] : u.variants) o << "    {" << quoted(t) << ", &k" << v << "},\n";
    o << "};\n";
  }
  o << "\n}  // namespace\n\n";
  for (const auto& e : area.enums)
    o << "const gql::EnumDesc k" << e.name << "{" << quoted(e.name) << ", kValues" << e.name << ", " << e.values.size()
      << "};\n";
  for (const auto& k : area.kinds) {
    if (k.abstractUnion) continue;
    o << "const gql::RecordDesc k" << k.name << "{" << quoted(k.name) << ", gql::Family::" << familyEnum(k.family)
      << ", " << k.fields.size() << ", "
      << (k.fields.empty() ? "{nullptr, nullptr}" : "{kFields" + k.name + ", &kFieldLinks}")
      << ", []() -> gql::RecordData* { return new " << k.name << "(); }};\n";
  }
  for (const auto& u : area.unions)
    o << "const gql::UnionDesc k" << u.name << "{" << quoted(u.name) << ", &k" << u.base << ", kVariants" << u.name
      << ", " << u.variants.size() << "};\n";
  o << "\nnamespace {\n";
  int records = 0;
  o << "const gql::RecordDesc* const kRecords[] = {\n";
  for (const auto& k : area.kinds)
    if (!k.abstractUnion) {
      o << "    &k" << k.name << ",\n";
      ++records;
    }
  o << "    nullptr};\n";
  o << "const gql::EnumDesc* const kEnums[] = {\n";
  for (const auto& e : area.enums) o << "    &k" << e.name << ",\n";
  o << "    nullptr};\n";
  o << "const gql::UnionDesc* const kUnions[] = {\n";
  for (const auto& u : area.unions) o << "    &k" << u.name << ",\n";
  o << "    nullptr};\n";
  // An empty-list maker for every list field, by its element type and its own nullability.
  int lists = 0;
  o << "const gql::ListMakerDesc kListMakers[] = {\n";
  for (const auto& k : area.kinds)
    for (size_t i = 0; i < k.fields.size(); ++i)
      if (k.fields[i].type.kind == FieldKind::List) {
        o << "    {&kElement" << k.name << "_" << i << ", " << (k.fields[i].required ? "false" : "true") << "},\n";
        ++lists;
      }
  o << "    {nullptr, false}};\n}  // namespace\n\n";
  o << "const gql::AreaTables kArea_" << id << "{kRecords, " << records << ", kEnums, " << area.enums.size()
    << ", kUnions, " << area.unions.size() << ", kListMakers, " << lists << "};\n";
  if (options.selfRegister)
    o << "\nnamespace {\n[[maybe_unused]] const bool kRegistered = (gql::registerArea(&kArea_" << id
      << "), true);\n}  // namespace\n";
  o << "\n}  // namespace vorlane::gql::desc\n";
  return o.str();
}

std::string emitRegistry(const std::vector<AreaModel>& all) {
  std::ostringstream o;
  o << "// Generated by gqlgen. Do not edit.\n\n#include \"gql/runtime/serializers.h\"\n\n";
  o << "namespace vorlane::gql {\n\nnamespace desc {\n";
  for (const auto& a : all) o << "extern const AreaTables kArea_" << a.name << ";\n";
  o << "}  // namespace desc\n\nconst AreaTables* const kAreaTables[] = {\n";
  for (const auto& a : all) o << "    &desc::kArea_" << a.name << ",\n";
  o << "};\nconst int kAreaTableCount = " << all.size() << ";\n\n}  // namespace vorlane::gql\n";
  return o.str();
}

std::string listKindName(const ValueType& t) {
  std::string e;
  switch (t.elementKind) {
    case FieldKind::Text:
      e = "String";
      break;
    case FieldKind::Int:
      e = "Int";
      break;
    case FieldKind::Real:
      e = "Float";
      break;
    case FieldKind::Bool:
      e = "Boolean";
      break;
    default:
      e = t.elementRef;
  }
  return "[" + e + (t.elementNullable ? "" : "!") + "]";
}

std::string listing(const std::vector<AreaModel>& all) {
  std::vector<std::string> lines;
  // One empty-list maker per list field; fields of one element type share its list kind.
  std::set<std::string> listKinds;
  for (const auto& a : all)
    for (const auto& k : a.kinds)
      for (const auto& f : k.fields)
        if (f.type.kind == FieldKind::List) {
          lines.push_back("list-maker " + k.name + "." + f.name);
          listKinds.insert(listKindName(f.type));
        }
  for (const auto& l : listKinds) lines.push_back("list-kind " + l);
  for (const auto& a : all) {
    for (const auto& k : a.kinds)
      lines.push_back(std::string(k.abstractUnion ? "union" : familyName(k.family)) + " " + k.name);
    for (const auto& e : a.enums) lines.push_back("enum " + e.name);
    for (const auto& i : a.interfaces) lines.push_back("interface " + i.name);
  }
  static const std::vector<std::string> order = {"op-req", "frag-req",  "vars",      "data",      "nested",
                                                 "base",   "as",        "input",     "enum",      "scalar",
                                                 "union",  "interface", "list-kind", "list-maker"};
  auto rank = [&](const std::string& line) {
    std::string fam = line.substr(0, line.find(' '));
    return std::find(order.begin(), order.end(), fam) - order.begin();
  };
  std::stable_sort(lines.begin(), lines.end(), [&](const std::string& x, const std::string& y) {
    auto rx = rank(x), ry = rank(y);
    return rx != ry ? rx < ry : x < y;
  });
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

}  // namespace vorlane::gqlgen

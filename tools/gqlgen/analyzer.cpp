/*
 * Turns a GraphQL schema and its operation and fragment documents into one model per area: enums,
 * record kinds, unions, interfaces and stored document texts. The Analyzer constructor indexes
 * types, fragments and operations; run() then builds the schema area, the interfaces of the
 * document areas, and last their record kinds. That order is needed because resultKind() asks
 * interfaces_ which nested interfaces exist, and interfaceOf() fills that map. Names are built by
 * joining: "G" plus the GraphQL name, then "_" and the response key for each nested level. Bad
 * input ends in a GenError.
 */
#include "tools/gqlgen/analyzer.h"

#include <algorithm>
#include <deque>
#include <functional>

#include "gql/runtime/operation_request_fields.h"
#include "lib/graphql/printer.h"

namespace vorlane::gqlgen {

const char* familyName(Family f) {
  switch (f) {
    case Family::OpReq:
      return "op-req";
    case Family::FragReq:
      return "frag-req";
    case Family::Vars:
      return "vars";
    case Family::Data:
      return "data";
    case Family::Nested:
      return "nested";
    case Family::Base:
      return "base";
    case Family::As:
      return "as";
    case Family::Input:
      return "input";
    case Family::Scalar:
      return "scalar";
  }
  return "";
}

namespace {

using graphql::Definition;
using graphql::Document;
using graphql::Field;
using graphql::FragmentDefinition;
using graphql::FragmentSpread;
using graphql::InlineFragment;
using graphql::OperationDefinition;
using graphql::SelectionSet;
using graphql::TypeDefinition;
using graphql::TypeRef;
using TK = TypeDefinition::Kind;

// The interfaces of the fragments a selection spreads, each once, after those given.
void addSpreadInterfaces(std::vector<std::string>& interfaces, const std::vector<std::string>& spreads) {
  for (const auto& s : spreads) {
    const std::string iface = "G" + s;
    if (std::find(interfaces.begin(), interfaces.end(), iface) == interfaces.end()) interfaces.push_back(iface);
  }
}

// A field's type: the value's own, or a list of such values when the field is a list.
ValueType fieldTypeOf(ValueType value, bool isList, const TypeRef& element) {
  // The list's own nullability is not kept here; callers put it in `required`. For [Clip!] the
  // result is a List with elementNullable false, for [Clip] it is true, and the ref moves to
  // elementRef.
  if (!isList) return value;
  ValueType list;
  list.kind = FieldKind::List;
  list.elementKind = value.kind;
  list.elementRef = std::move(value.ref);
  list.elementNullable = !element.isNonNull();
  return list;
}

// The mark comes from a @secret directive on the field's schema declaration, not from the document
// that selects it.
bool isSecret(const std::vector<graphql::Directive>& directives) {
  return std::any_of(directives.begin(), directives.end(),
                     [](const graphql::Directive& d) { return d.name == "secret"; });
}

// Callers test this before type(), which throws on a name the schema does not declare; these five
// therefore need no declaration.
bool isBuiltinScalar(const std::string& n) {
  return n == "String" || n == "ID" || n == "Int" || n == "Float" || n == "Boolean";
}

// A field of a result record, after spreads and same-key fields are merged.
struct MergedField {
  // For `cover: image { url }` the key is "cover" and the name "image". Models and child names use
  // the key, schema lookups use the name.
  std::string key;
  std::string name;
  SelectionSet selections;
};

// Holds pointers into the schema and the documents instead of copies, so both must outlive it and
// stay unchanged while it runs.
class Analyzer {
 public:
  Analyzer(const Document& schema, const std::vector<SourceFile>& docs) : docs_(docs) {
    for (const auto& d : schema.definitions) {
      auto* t = std::get_if<TypeDefinition>(&d.node);
      if (!t) continue;
      // Extensions are kept apart because one may come before the type it extends; schemaField()
      // searches them after the type's own fields.
      if (t->extension) {
        extensions_[t->name].push_back(t);
      } else {
        // The first declaration fixes the type's place in typeOrder_; later ones only add to it.
        if (types_.count(t->name)) {
          mergeDefinition(*t);
          continue;
        }
        types_[t->name] = t;
        typeOrder_.push_back(t->name);
      }
    }
    for (const auto& f : docs) {
      for (const auto& d : f.document.definitions) {
        if (auto* fr = std::get_if<FragmentDefinition>(&d.node)) {
          // Fragment names share one space across all areas, since a spread finds its fragment by
          // name alone.
          if (fragments_.count(fr->name)) throw GenError("fragment " + fr->name + " is defined twice");
          fragments_[fr->name] = fr;
          fragmentFile_[fr->name] = &f;
        } else if (auto* op = std::get_if<OperationDefinition>(&d.node)) {
          if (operationFile_.count(op->name)) throw GenError("operation " + op->name + " is defined twice");
          operationFile_[op->name] = &f;
        } else {
          throw GenError(f.path + ": only operations and fragments belong in documents");
        }
      }
    }
  }

  std::vector<AreaModel> run() {
    std::vector<AreaModel> areas;
    areas.push_back(schemaArea());
    std::vector<std::string> names;
    for (const auto& f : docs_)
      if (std::find(names.begin(), names.end(), f.area) == names.end()) names.push_back(f.area);
    // Sorting makes the order of the areas independent of the order in which files were given;
    // within an area the file order stays.
    std::sort(names.begin(), names.end());
    std::vector<AreaModel> docAreas;
    // Interfaces first, so that records of any area can implement those of every fragment.
    for (const auto& n : names) {
      AreaModel area;
      area.name = n;
      for (const auto& f : docs_) {
        if (f.area != n) continue;
        for (const auto& d : f.document.definitions)
          if (auto* fr = std::get_if<FragmentDefinition>(&d.node)) {
            // interfaceOf() appends the nested interfaces as well as the fragment's own, so
            // whatever was added from this index on belongs to this fragment's unit.
            const size_t first = area.interfaces.size();
            interfaceOf(area, "G" + fr->name, fr->typeCondition, fr->selections);
            for (size_t i = first; i < area.interfaces.size(); ++i) area.interfaces[i].unit = fr->name;
          }
      }
      docAreas.push_back(std::move(area));
    }
    // Runs once the interfaces of all areas exist, because a fragment may spread one from another
    // area, and before the areas are moved into the result.
    inheritNestedInterfaces(docAreas);
    for (auto& area : docAreas) {
      const std::string& n = area.name;
      for (const auto& f : docs_) {
        if (f.area != n) continue;
        for (const auto& d : f.document.definitions) {
          // Same method as for the interfaces: the kinds appended from this index on, nested ones
          // included, are stamped with the unit's name below.
          const size_t first = area.kinds.size();
          UnitModel unit;
          unit.file = f.path;
          if (auto* op = std::get_if<OperationDefinition>(&d.node)) {
            operation(area, *op);
            unit.name = op->name;
            unit.kind = op->operation;
          } else {
            const auto& fr = std::get<FragmentDefinition>(d.node);
            fragment(area, fr);
            unit.name = fr.name;
            unit.kind = "fragment";
          }
          for (size_t i = first; i < area.kinds.size(); ++i) area.kinds[i].unit = unit.name;
          area.units.push_back(std::move(unit));
        }
      }
      areas.push_back(std::move(area));
    }
    return areas;
  }

 private:
  // Areas each declare the fields they select; declarations of one object, interface or union
  // type are joined. A field declared twice must agree; any other type must be declared alike.
  void mergeDefinition(const TypeDefinition& t) {
    const TypeDefinition& known = *types_.at(t.name);
    // Two identical declarations of an enum, scalar or input type pass without effect; any
    // difference throws, as does reusing a name for another kind of type.
    const bool joinable =
        known.kind == t.kind && (t.kind == TK::Object || t.kind == TK::Interface || t.kind == TK::Union);
    if (!joinable) {
      if (known == t) return;
      throw GenError("type " + t.name + " is defined twice, differently");
    }
    // The schema is const, so the first join copies the type into merged_ and points types_ at the
    // copy. Later joins recognise that copy by its address and extend it. A deque is needed
    // because push_back leaves its existing elements where they are; a vector could move them and
    // leave types_ dangling.
    TypeDefinition* merged = nullptr;
    for (auto& m : merged_)
      if (&m == &known) merged = &m;
    if (!merged) {
      merged_.push_back(known);
      merged = &merged_.back();
      types_[t.name] = merged;
    }
    for (const auto& f : t.fields) {
      auto same = std::find_if(merged->fields.begin(), merged->fields.end(),
                               [&](const graphql::FieldDefinition& g) { return g.name == f.name; });
      if (same == merged->fields.end()) {
        merged->fields.push_back(f);
      } else if (!(same->type == f.type) || !(same->arguments == f.arguments)) {
        throw GenError("field " + t.name + "." + f.name + " is declared twice with different types");
      }
    }
    for (const auto& i : t.interfaces)
      if (std::find(merged->interfaces.begin(), merged->interfaces.end(), i) == merged->interfaces.end())
        merged->interfaces.push_back(i);
    for (const auto& m : t.members)
      if (std::find(merged->members.begin(), merged->members.end(), m) == merged->members.end())
        merged->members.push_back(m);
  }

  const TypeDefinition& type(const std::string& name) const {
    auto it = types_.find(name);
    if (it == types_.end()) throw GenError("unknown type " + name);
    return *it->second;
  }

  // ---- schema kinds ----

  ValueType inputValueType(const TypeRef& ref, const std::string& where) {
    // Strips the outer non-null mark, which callers read into `required` themselves. [Int!]!
    // becomes a List of Int with elementNullable false. Enums and input objects get a "G" name as
    // ref; custom scalars are carried as Text without one.
    ValueType v;
    const TypeRef& t = ref.nullable();
    if (t.kind == TypeRef::Kind::List) {
      const TypeRef& e = *t.inner;
      // ValueType describes a single element level, so a list within a list has no form here and
      // is refused. The recursion below therefore goes one level deep.
      if (e.nullable().kind == TypeRef::Kind::List) throw GenError(where + ": lists of lists are not supported");
      ValueType ev = inputValueType(e, where);
      v.kind = FieldKind::List;
      v.elementKind = ev.kind;
      v.elementRef = ev.ref;
      v.elementNullable = !e.isNonNull();
      return v;
    }
    const std::string& n = t.name;
    if (n == "String" || n == "ID") v.kind = FieldKind::Text;
    else if (n == "Int") v.kind = FieldKind::Int;
    else if (n == "Float") v.kind = FieldKind::Real;
    else if (n == "Boolean") v.kind = FieldKind::Bool;
    else {
      const TypeDefinition& td = type(n);
      switch (td.kind) {
        case TK::Scalar:
          v.kind = FieldKind::Text;
          break;
        case TK::Enum:
          v.kind = FieldKind::Enum;
          v.ref = "G" + n;
          break;
        case TK::InputObject:
          v.kind = FieldKind::Record;
          v.ref = "G" + n;
          break;
        // Object, interface and union types end here. The result and interface builders call this
        // method only for scalars and enums, so the throw concerns inputs and variables.
        default:
          throw GenError(where + ": " + n + " is not an input type");
      }
    }
    return v;
  }

  // Enums and custom scalars come first, then input objects, each after the input objects it uses.
  // Object, interface and union types get no model here; they show up only through what documents
  // select.
  AreaModel schemaArea() {
    AreaModel area;
    area.name = "schema";
    std::set<std::string> done;
    std::function<void(const std::string&)> input = [&](const std::string& name) {
      if (done.count(name)) return;
      // Marked before its fields are walked, so inputs that refer to each other end the recursion.
      // With A using B and B using A, B is emitted first although it names A.
      done.insert(name);
      const TypeDefinition& t = type(name);
      KindModel k;
      k.name = "G" + name;
      k.family = Family::Input;
      for (const auto& f : t.inputFields) {
        FieldModel fm;
        fm.name = f.name;
        fm.type = inputValueType(f.type, name + "." + f.name);
        fm.required = f.type.isNonNull();
        fm.secret = isSecret(f.directives);
        // Either ref may be set: `ref` for a single value, `elementRef` for a list. substr(1)
        // drops the leading "G" to get back the schema name; enum refs are looked up too but not
        // followed.
        for (const std::string& dep : {fm.type.ref, fm.type.elementRef})
          if (!dep.empty() && dep != k.name && type(dep.substr(1)).kind == TK::InputObject) input(dep.substr(1));
        k.fields.push_back(std::move(fm));
      }
      area.kinds.push_back(std::move(k));
    };
    for (const auto& name : typeOrder_) {
      const TypeDefinition& t = *types_.at(name);
      if (t.kind == TK::Enum) {
        EnumModel e;
        e.name = "G" + name;
        for (const auto& v : t.values) e.values.push_back(v.name);
        area.enums.push_back(std::move(e));
      } else if (t.kind == TK::Scalar && !isBuiltinScalar(name)) {
        KindModel k;
        k.name = "G" + name;
        k.family = Family::Scalar;
        k.fields.push_back(FieldModel{"value", ValueType{FieldKind::Text, "", FieldKind::Text, "", false}, true, ""});
        area.kinds.push_back(std::move(k));
      }
    }
    for (const auto& name : typeOrder_)
      if (types_.at(name)->kind == TK::InputObject) input(name);
    return area;
  }

  // ---- documents ----

  // Fields of an object or interface type, extensions included.
  const graphql::FieldDefinition& schemaField(const std::string& typeName, const std::string& field) {
    // The base type itself must be declared, even when the field sits in an extension, because
    // type() throws otherwise. operator[] on extensions_ adds an empty entry for a type without
    // extensions, which is why this method is not const.
    const TypeDefinition& t = type(typeName);
    for (const auto& f : t.fields)
      if (f.name == field) return f;
    for (const auto* ext : extensions_[typeName])
      for (const auto& f : ext->fields)
        if (f.name == field) return f;
    throw GenError("type " + typeName + " has no field " + field);
  }

  // Merges the selections that apply to `typeName` in order of first appearance; collects
  // the fragments spread directly and the inline fragments on other types.
  void flatten(const SelectionSet& set, const std::string& typeName, std::vector<MergedField>& out,
               std::vector<std::string>* spreads, std::vector<const InlineFragment*>* others) {
    for (const auto& s : set) {
      if (auto* f = std::get_if<Field>(&s.node)) {
        // Selections with one response key become one field: `a { x } a { y }` gives a single `a`
        // with x and y, in the place where `a` first appeared. Their sub-selections are only
        // joined here and are flattened when the child is built.
        auto it = std::find_if(out.begin(), out.end(), [&](const MergedField& m) { return m.key == f->responseKey(); });
        if (it == out.end()) {
          out.push_back(MergedField{f->responseKey(), f->name, f->selections});
        } else {
          it->selections.insert(it->selections.end(), f->selections.begin(), f->selections.end());
        }
      } else if (auto* sp = std::get_if<FragmentSpread>(&s.node)) {
        auto fit = fragments_.find(sp->name);
        if (fit == fragments_.end()) throw GenError("unknown fragment " + sp->name);
        if (spreads) spreads->push_back(sp->name);
        // The null argument keeps fragments reached through this one out of `spreads`. They are
        // not needed there, as this fragment's interface already derives from theirs.
        flatten(fit->second->selections, typeName, out, nullptr, others);
      } else {
        const auto& inl = std::get<InlineFragment>(s.node);
        if (inl.typeCondition.empty() || inl.typeCondition == typeName) {
          // An inline fragment without a condition, or on the type itself, counts as part of the
          // selection, so its spreads are reported as direct ones.
          flatten(inl.selections, typeName, out, spreads, others);
        } else if (others) {
          others->push_back(&inl);
        } else {
          // A caller that passes no `others` cannot build variants, so a fragment on another type
          // is an error there instead of being dropped.
          throw GenError("inline fragment on " + inl.typeCondition + " inside " + typeName);
        }
      }
    }
  }

  // Builds the record kind `name` for a selection on `typeName`, its nested kinds first.
  void resultKind(AreaModel& area, const std::string& name, Family family, const std::string& typeName,
                  const std::string& preset, const SelectionSet& set, const std::vector<std::string>& inherited,
                  const std::string& unionParent) {
    // Flattens the selection, then turns each merged field into a model, recursing for object
    // fields. The kind is appended at the very end, so its children stand before it in area.kinds.
    // `inherited` holds the interfaces owed to the parent's fragments; those spread right here are
    // added after them.
    std::vector<MergedField> fields;
    std::vector<std::string> spreads;
    flatten(set, typeName, fields, &spreads, nullptr);
    KindModel k;
    k.name = name;
    k.family = family;
    k.unionParent = unionParent;
    k.interfaces = inherited;
    addSpreadInterfaces(k.interfaces, spreads);
    // Each record starts with __typename, preset to the type's name, whether or not the document
    // asks for it. A selected __typename is skipped below so that it does not appear twice.
    k.fields.push_back(FieldModel{"__typename", {}, true, "gql::Value(" + quoted(preset) + ")"});
    for (const auto& mf : fields) {
      if (mf.name == "__typename") continue;
      const auto& def = schemaField(typeName, mf.name);
      FieldModel fm;
      fm.name = mf.key;
      fm.required = def.type.isNonNull();
      fm.secret = isSecret(def.directives);
      const TypeRef& t = def.type.nullable();
      bool isList = t.kind == TypeRef::Kind::List;
      const TypeRef& e = isList ? *t.inner : t;
      if (e.nullable().kind == TypeRef::Kind::List) throw GenError(name + "." + mf.key + ": lists of lists");
      const std::string& base = e.baseName();
      ValueType vt;
      if (isBuiltinScalar(base) || type(base).kind == TK::Scalar || type(base).kind == TK::Enum) {
        // Gets the element type `e`, not the full type; fieldTypeOf() wraps the list afterwards,
        // in the same way as for object fields.
        vt = inputValueType(e, name + "." + mf.key);
      } else {
        std::string childName = name + "_" + mf.key;
        // If the parent implements GClip and that fragment selects `image`, then GClip_image
        // exists and this field's record must implement it too. Interfaces whose fragment does not
        // select the field have no such entry and are passed over.
        std::vector<std::string> childIfaces;
        for (const auto& i : k.interfaces)
          if (interfaces_.count(i + "_" + mf.key)) childIfaces.push_back(i + "_" + mf.key);
        std::vector<MergedField> sub;
        std::vector<const InlineFragment*> others;
        // A trial pass that only finds out whether inline fragments on other types occur. `sub` is
        // thrown away; resultKind() flattens the same selections again for itself.
        flatten(mf.selections, base, sub, nullptr, &others);
        if (!others.empty()) {
          if (isList) throw GenError(childName + ": lists of unions are not supported");
          unionKind(area, childName, base, mf.selections, others, childIfaces);
          vt.kind = FieldKind::Union;
        } else {
          resultKind(area, childName, Family::Nested, base, base, mf.selections, childIfaces, "");
          vt.kind = FieldKind::Record;
        }
        vt.ref = childName;
      }
      fm.type = fieldTypeOf(std::move(vt), isList, e);
      k.fields.push_back(std::move(fm));
    }
    area.kinds.push_back(std::move(k));
  }

  void unionKind(AreaModel& area, const std::string& name, const std::string& abstractType, const SelectionSet& set,
                 const std::vector<const InlineFragment*>& others, const std::vector<std::string>& ifaces) {
    // Emits an abstract kind, a base kind and one kind per type condition. The abstract kind goes
    // in before the others, which name it as their unionParent. It alone takes `ifaces`; the base
    // and the variants are built with no inherited interfaces.
    UnionModel u;
    u.name = name;
    u.base = name + "__base";
    u.interfaces = ifaces;
    KindModel abstract;
    abstract.name = name;
    abstract.interfaces = ifaces;
    abstract.abstractUnion = true;
    area.kinds.push_back(abstract);
    // The empty selection leaves a record with just __typename, preset to the abstract type's
    // name.
    resultKind(area, u.base, Family::Base, abstractType, abstractType, {}, {}, name);
    std::vector<std::string> seen;
    for (const auto* inl : others) {
      const std::string& t = inl->typeCondition;
      // With fragments on Clip, Song and Clip again, the first Clip gathers the selections of both
      // and yields name__asClip; the third entry is skipped. Variants keep the order of first
      // appearance.
      if (std::find(seen.begin(), seen.end(), t) != seen.end()) continue;
      seen.push_back(t);
      // Every inline fragment on the same type contributes to the one variant.
      SelectionSet merged;
      for (const auto* o : others)
        if (o->typeCondition == t) merged.insert(merged.end(), o->selections.begin(), o->selections.end());
      std::string variant = name + "__as" + t;
      resultKind(area, variant, Family::As, t, t, merged, {}, name);
      u.variants.emplace_back(t, variant);
    }
    (void)set;
    area.unions.push_back(std::move(u));
  }

  // Interfaces of a fragment: its own fields, with a nested interface per object field.
  void interfaceOf(AreaModel& area, const std::string& name, const std::string& typeName, const SelectionSet& set) {
    // Mirrors resultKind() for getters: nested interfaces are appended before the one that holds
    // them, under the same name_key scheme. resultKind() relies on that match when it looks for a
    // child's interfaces.
    std::vector<MergedField> fields;
    std::vector<const InlineFragment*> others;
    std::vector<std::string> spreads;
    flatten(set, typeName, fields, &spreads, &others);
    InterfaceModel im;
    im.name = name;
    // A selection that spreads a fragment is also that fragment's interface.
    addSpreadInterfaces(im.bases, spreads);
    im.isUnion = !others.empty();
    im.fields.push_back(FieldModel{"__typename", {}, true, ""});
    // A union interface offers __typename alone, as its fields depend on the concrete type. The
    // bases from spreads stay.
    if (im.isUnion) fields.clear();
    for (const auto& mf : fields) {
      if (mf.name == "__typename") continue;
      const auto& def = schemaField(typeName, mf.name);
      FieldModel fm;
      fm.name = mf.key;
      fm.required = def.type.isNonNull();
      const TypeRef& t = def.type.nullable();
      bool isList = t.kind == TypeRef::Kind::List;
      const TypeRef& e = isList ? *t.inner : t;
      const std::string& base = e.baseName();
      if (isBuiltinScalar(base) || type(base).kind == TK::Scalar || type(base).kind == TK::Enum) {
        // Passes the whole type, since inputValueType() unwraps a list by itself; here no
        // fieldTypeOf() call follows.
        fm.type = inputValueType(def.type, name + "." + mf.key);
      } else {
        std::string child = name + "_" + mf.key;
        interfaceOf(area, child, base, mf.selections);
        // The child is searched by name because the recursive call appended it to the vector,
        // perhaps with children of its own. Parent and key are recorded for
        // inheritNestedInterfaces().
        for (auto& i : area.interfaces)
          if (i.name == child) i.parent = name, i.key = mf.key;
        ValueType value;
        // The recursive call has just stored this entry: true when the child's selection holds
        // inline fragments on other types.
        value.kind = interfaces_[child] ? FieldKind::Union : FieldKind::Record;
        value.ref = child;
        fm.type = fieldTypeOf(std::move(value), isList, e);
      }
      im.fields.push_back(std::move(fm));
    }
    interfaces_[name] = im.isUnion;
    area.interfaces.push_back(std::move(im));
  }

  // An interface that derives from a fragment's interface has, at each object field, a nested
  // interface deriving from that fragment's nested one, so that its getters stay covariant.
  static void inheritNestedInterfaces(std::vector<AreaModel>& areas) {
    // The map points into the areas' interface vectors, so no interface may be added while it is
    // in use; the loops below only change bases.
    std::map<std::string, InterfaceModel*> all;
    for (auto& a : areas)
      for (auto& i : a.interfaces) all[i.name] = &i;
    std::vector<InterfaceModel*> order;
    for (auto& [n, i] : all) order.push_back(i);
    // Parents are named by a prefix of their children's names, so they come first.
    std::stable_sort(order.begin(), order.end(),
                     [](const InterfaceModel* x, const InterfaceModel* y) { return x->name.size() < y->name.size(); });
    for (InterfaceModel* c : order) {
      if (c->parent.empty()) continue;
      // Say fragment A spreads B and both select `image`. GA has the base GB, so GA_image gains
      // GB_image. One level down, GA_image_size then finds GB_image among its parent's bases and
      // gains GB_image_size, which works only because parents are handled first.
      for (const auto& p : all.at(c->parent)->bases) {
        auto it = all.find(p + "_" + c->key);
        if (it != all.end() && std::find(c->bases.begin(), c->bases.end(), it->first) == c->bases.end())
          c->bases.push_back(it->first);
      }
    }
  }

  // Names of the fragments spread in a selection, in order, without following them.
  void spreadsIn(const SelectionSet& set, std::vector<std::string>& out) {
    // A name may be listed more than once; the `done` set of appendFile() removes the repeats.
    for (const auto& s : set) {
      if (auto* f = std::get_if<Field>(&s.node)) {
        spreadsIn(f->selections, out);
      } else if (auto* sp = std::get_if<FragmentSpread>(&s.node)) {
        if (!fragments_.count(sp->name)) throw GenError("unknown fragment " + sp->name);
        out.push_back(sp->name);
      } else {
        spreadsIn(std::get<InlineFragment>(s.node).selections, out);
      }
    }
  }

  // Appends the fragments of a whole file, then, in order of use, the files they import.
  void appendFile(const SourceFile* file, Document& doc, std::set<const SourceFile*>& done) {
    // Recorded before anything is appended, so files that import or spread each other do not loop
    // and none is written twice.
    if (!done.insert(file).second) return;
    std::vector<std::string> spreads;
    for (const auto& d : file->document.definitions)
      if (auto* fr = std::get_if<FragmentDefinition>(&d.node)) {
        doc.definitions.push_back(d);
        spreadsIn(fr->selections, spreads);
      }
    // Imports go before the files found through spreads. A file reached both ways therefore takes
    // its place from the import list.
    appendImports(file, doc, done);
    for (const auto& s : spreads) appendFile(fragmentFile_.at(s), doc, done);
  }

  void appendImports(const SourceFile* file, Document& doc, std::set<const SourceFile*>& done) {
    for (const auto& path : file->imports) {
      // The import must equal the path of a given file character for character. The address taken
      // is that of the element in docs_, the same one fragmentFile_ holds, so the `done` set knows
      // a file however it was reached.
      auto it = std::find_if(docs_.begin(), docs_.end(), [&](const SourceFile& f) { return f.path == path; });
      if (it == docs_.end()) throw GenError(file->path + ": imports unknown file " + path);
      appendFile(&*it, doc, done);
    }
  }

  // A stored document: the operation, or the fragment's whole file, followed by the whole
  // files of the fragments it spreads, each once.
  std::string documentText(const Definition& first) {
    // An operation contributes only itself, not other operations of its file, while a fragment
    // brings in the whole file it stands in. The imports of the operation's file are added even
    // when nothing from them is spread.
    Document doc;
    std::set<const SourceFile*> done;
    if (auto* fr = std::get_if<FragmentDefinition>(&first.node)) {
      appendFile(fragmentFile_.at(fr->name), doc, done);
    } else {
      doc.definitions.push_back(first);
      std::vector<std::string> spreads;
      spreadsIn(std::get<OperationDefinition>(first.node).selections, spreads);
      appendImports(operationFile_.at(std::get<OperationDefinition>(first.node).name), doc, done);
      for (const auto& s : spreads) appendFile(fragmentFile_.at(s), doc, done);
    }
    return graphql::print(doc);
  }

  void operation(AreaModel& area, const OperationDefinition& op) {
    if (op.name.empty()) throw GenError("operations need a name");
    const std::string g = "G" + op.name;
    // Root types go by the default names Mutation, Subscription and Query, and must be declared
    // under these in the schema.
    std::string root = op.operation == "mutation"       ? "Mutation"
                       : op.operation == "subscription" ? "Subscription"
                                                        : "Query";
    // Emits the Data kind with its nested kinds, then Vars, then Req, so the request comes after
    // both kinds it refers to.
    resultKind(area, g + "Data", Family::Data, root, root, op.selections, {}, "");
    KindModel vars;
    vars.name = g + "Vars";
    vars.family = Family::Vars;
    for (const auto& v : op.variables) {
      FieldModel fm;
      fm.name = v.name;
      fm.type = inputValueType(v.type, vars.name + "." + v.name);
      fm.required = v.type.isNonNull();
      vars.fields.push_back(std::move(fm));
    }
    area.kinds.push_back(std::move(vars));
    std::string docConst = "kDocument" + op.name;
    area.documents.emplace_back(docConst, documentText(Definition{op}));
    KindModel req;
    req.name = g + "Req";
    req.family = Family::OpReq;
    auto field = [](std::string n, FieldKind k, std::string ref, bool required, std::string preset) {
      FieldModel f;
      f.name = std::move(n);
      f.type.kind = k;
      f.type.ref = std::move(ref);
      f.required = required;
      f.preset = std::move(preset);
      return f;
    };
    // In the order of gql::operation_request, which the runtime and the client read by.
    namespace orf = gql::operation_request;
    // Slots are filled by index, so the order of the set() calls below does not matter. A field
    // added to the runtime's list needs a call here too, or its slot stays a default FieldModel
    // without a name.
    req.fields.resize(orf::fieldCount);
    const auto set = [&](orf::Field at, FieldKind k, std::string ref, bool required, std::string preset) {
      req.fields[at] = field(orf::kFieldNames[at], k, std::move(ref), required, std::move(preset));
    };
    set(orf::vars, FieldKind::Record, g + "Vars", true, "");
    set(orf::operation, FieldKind::Operation, "", true,
        "gql::Value(gql::makeOperation(" + docConst + ", " + quoted(op.name) + "))");
    set(orf::requestId, FieldKind::Text, "", false, "");
    set(orf::updateResult, FieldKind::Callback, "", false, "");
    set(orf::optimisticResponse, FieldKind::Record, g + "Data", false, "");
    set(orf::updateCacheHandlerKey, FieldKind::Text, "", false, "");
    set(orf::updateCacheHandlerContext, FieldKind::JsonObject, "", false, "");
    set(orf::fetchPolicy, FieldKind::Enum, "gql::FetchPolicy", false, "");
    set(orf::executeOnListen, FieldKind::Bool, "", true, "gql::Value(true)");
    area.kinds.push_back(std::move(req));
  }

  void fragment(AreaModel& area, const FragmentDefinition& fr) {
    const std::string g = "G" + fr.name;
    // The selection is a single spread of the fragment itself, not its own selections. flatten()
    // yields the same fields either way, but only the spread makes it report the fragment, and so
    // makes the Data kind implement the fragment's interface.
    SelectionSet self;
    FragmentSpread spread;
    spread.name = fr.name;
    self.push_back(graphql::Selection{std::move(spread)});
    resultKind(area, g + "Data", Family::Data, fr.typeCondition, fr.typeCondition, self, {}, "");
    // A fragment declares no variables, yet the empty kind is still needed because the `vars`
    // field of the request refers to it.
    KindModel vars;
    vars.name = g + "Vars";
    vars.family = Family::Vars;
    area.kinds.push_back(std::move(vars));
    // The fragments of one file share its document constant, named after its first fragment,
    // and with it one parsed tree.
    std::string docConst;
    for (const auto& d : fragmentFile_.at(fr.name)->document.definitions)
      if (auto* first = std::get_if<FragmentDefinition>(&d.node)) {
        docConst = "kDocument" + first->name;
        break;
      }
    // The text is built for the first fragment of a file only. The others would give the same
    // text, since documentText() starts from the whole file: with A and B in one file, both
    // requests use kDocumentA.
    if (std::none_of(area.documents.begin(), area.documents.end(), [&](const auto& e) { return e.first == docConst; }))
      area.documents.emplace_back(docConst, documentText(Definition{fr}));
    KindModel req;
    req.name = g + "Req";
    req.family = Family::FragReq;
    FieldModel v{"vars", {FieldKind::Record, g + "Vars", FieldKind::Text, "", false}, true, ""};
    FieldModel d{"document",
                 {FieldKind::Document, "", FieldKind::Text, "", false},
                 true,
                 "gql::Value(gql::makeOperation(" + docConst + ", \"\"))"};
    FieldModel n{"fragmentName",
                 {FieldKind::Text, "", FieldKind::Text, "", false},
                 false,
                 "gql::Value(" + quoted(fr.name) + ")"};
    FieldModel id{"idFields", {FieldKind::JsonObject, "", FieldKind::Text, "", false}, true, ""};
    req.fields = {v, d, n, id};
    area.kinds.push_back(std::move(req));
  }

  const std::vector<SourceFile>& docs_;
  // Points into the given schema, or into merged_ once a type has been joined.
  std::map<std::string, const TypeDefinition*> types_;
  // Order of first declaration, so the schema area follows the schema and not the alphabetical
  // order of types_.
  std::vector<std::string> typeOrder_;
  std::map<std::string, std::vector<const TypeDefinition*>> extensions_;
  std::deque<TypeDefinition> merged_;  // joined declarations; stable addresses
  std::map<std::string, const FragmentDefinition*> fragments_;
  // The addresses serve as file identity in the `done` sets, so they must point at elements of
  // docs_ and not at copies.
  std::map<std::string, const SourceFile*> fragmentFile_;
  std::map<std::string, const SourceFile*> operationFile_;
  // Filled for all document areas before the first record kind is built, which lets a record find
  // interfaces of fragments from other areas.
  std::map<std::string, bool> interfaces_;  // name -> is a union interface
};

}  // namespace

// The Analyzer lives for this call alone, so its pointers into both arguments end with it.
std::vector<AreaModel> analyze(const graphql::Document& schema, const std::vector<SourceFile>& documents) {
  return Analyzer(schema, documents).run();
}

// Makes a string literal for generated code: a"b becomes "a\"b". Only quotes and backslashes are
// escaped, so the text should hold no line breaks.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace vorlane::gqlgen

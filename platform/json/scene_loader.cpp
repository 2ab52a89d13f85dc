// Builds templates, scenes and assets from data values through the registry. Decoding runs
// over the whole file before anything is used: references are resolved once every object
// exists, and a file with any error yields nothing.

#include <algorithm>
#include <deque>

#include "platform/data.h"
#include "platform/engine.h"
#include "platform/json/internal.h"
#include "platform/layers.h"
#include "platform/resources.h"
#include "platform/log.h"

namespace platform {

// Loads go from text or a file through ParseData to a DataValue tree, which BuildFile or
// LoadAssetFile decodes under one LoadContext. The context carries the current object and field
// path for reports, and queues object references and rule checks, because both need the finished
// trees; ResolveAll has to run before RunChecks. BuildObject recurses over children and placed
// templates, handing components to DecodeComponent. Errors are appended to the caller's list and
// decoding goes on, so one pass reports many faults, and the entry points then refuse the result
// if the list grew. Nested loads share the FilesLoading stack, which stops cycles.
std::string DataError::ToString() const {
  std::string out = file;
  if (line > 0) out += ":" + std::to_string(line);
  if (!out.empty()) out += ": ";
  if (!object.empty()) out += object + ": ";
  if (!field.empty()) out += field + ": ";
  return out + message;
}

namespace {

// The files being loaded right now, outermost first: a template that names itself, directly
// or through others, would load forever.
std::vector<std::string>& FilesLoading() {
  // One list for the whole process and without a lock, so loads have to run on a single thread at
  // a time.
  static std::vector<std::string> files;
  return files;
}

// Holds a file's key on the FilesLoading stack for the length of a scope. The destructor pops the
// last key whichever it is, so instances must end in reverse order of their creation, as locals
// do.
class LoadingFile {
 public:
  explicit LoadingFile(std::string file) {
    auto& files = FilesLoading();
    // Compares plain strings, so two spellings of one path count as different files; the loaders
    // that read from disk pass FileKey for that reason.
    cycle = std::find(files.begin(), files.end(), file) != files.end();
    if (!cycle) files.push_back(std::move(file));
  }
  ~LoadingFile() {
    // An instance that found a cycle pushed nothing, so popping here would remove the key of an
    // outer load that is still running.
    if (!cycle) FilesLoading().pop_back();
  }
  LoadingFile(const LoadingFile&) = delete;
  LoadingFile& operator=(const LoadingFile&) = delete;
  bool cycle = false;
};

// Where a report points: the object's path and the stack of fields entered below it. It is copied
// into queued work, so an error found late still names the spot that asked for it.
struct Place {
  std::string object;
  std::vector<std::string> fields;
};

// The state of one file's decoding. It holds references to the caller's error list and bare
// pointers into the data and the object trees, so all of those must outlive ResolveAll and
// RunChecks.
class LoadContext final : public DecodeContext {
 public:
  LoadContext(std::string file, ResourceLoader* resources, std::vector<DataError>& errors)
      : _file(std::move(file)), _resources(resources), _errors(errors), _firstError(errors.size()) {
    // Has to come before any decoding, since DecodeLayer looks names up in the global layer table.
    EnsureLayerNames();
  }

  // Counts only errors added since construction: with 3 in the list at the start, a fourth makes
  // this true. Errors of nested loads count too, as ErrorSink sends them to the same list.
  bool failed() const { return _errors.size() > _firstError; }
  const std::string& file() const { return _file; }
  ResourceLoader* resources() const { return _resources; }
  /// Keeps a value made while loading (a placed template's entry) for as long as the
  /// references read from it wait to be resolved.
  const DataValue& Keep(DataValue value) { return _kept.emplace_back(std::move(value)); }
  /// Templates placed inside the one being built. [Limit: <= kDeepestPlacing]
  int placing = 0;

  void Error(const DataValue& at, std::string message) override {
    _errors.push_back({_file, at.line, _place.object, FieldPath(), std::move(message)});
  }

  // Only queues the reference, since the target may stand further down the file. The address of
  // path is stored, so the value must stay in place until ResolveAll: it lives in the file's own
  // tree or in a value given to Keep.
  void ResolveObject(const DataValue& path, std::function<void(GameObject&)> assign) override {
    if (!_holder) {
      Error(path, "an asset cannot refer to scene objects");
      return;
    }
    _pending.push_back({&path, _holder, _place, std::move(assign)});
  }

  std::shared_ptr<const void> LoadAsset(const TypeInfo& type, const DataValue& path) override {
    std::string name = ResourceName(path, "asset:");
    if (name.empty()) return nullptr;
    // If the list has grown after the call, the asset was found but is faulty, and the message
    // points to the errors above; if not, nothing was reported and the asset is called missing.
    size_t before = _errors.size();
    std::shared_ptr<const void> asset;
    {
      ErrorSink sink(_errors);
      asset = _resources->LoadAsset(type, name);
    }
    if (!asset)
      Error(path, _errors.size() > before ? "cannot load " + type.name + " " + Quoted(name) + " (see above)"
                                          : "no " + type.name + " asset at " + Quoted(name));
    return asset;
  }

  // Works as LoadAsset does, but with no prefix to strip, so "asset:" at the front stays part of
  // the name.
  std::shared_ptr<const Template> LoadTemplate(const DataValue& path) override {
    std::string name = ResourceName(path, "");
    if (name.empty()) return nullptr;
    size_t before = _errors.size();
    std::shared_ptr<const Template> tree;
    {
      ErrorSink sink(_errors);
      tree = _resources->LoadTemplate(name);
    }
    if (!tree)
      Error(path, _errors.size() > before ? "cannot load template " + Quoted(name) + " (see above)"
                                          : "no template at " + Quoted(name));
    return tree;
  }

  void EnterField(std::string_view name) override { _place.fields.emplace_back(name); }
  void LeaveField() override { _place.fields.pop_back(); }
  GameObject* holder() const override { return _holder; }
  std::string fieldPath() const override { return FieldPath(); }
  // Stores the step with the current place; RunChecks puts that place back before calling it.
  void AfterReferences(std::function<void()>&& step) override { _checks.push_back({_place, std::move(step)}); }

  /// The object whose keys and components are being decoded.
  /// Reports from here on are about that object itself, not a field of what came before.
  void SetObject(GameObject* holder, std::string path) {
    _holder = holder;
    _place.object = std::move(path);
    _place.fields.clear();
  }

  /// Runs the deferred reference resolutions, in the order they were asked for.
  void ResolveAll(std::span<GameObject* const> roots) {
    // The entry is moved out and the loop goes by index, so an assign that queued another
    // reference could regrow the vector without harm, and the new entry would be reached in the
    // same loop.
    for (size_t i = 0; i < _pending.size(); ++i) {
      Pending p = std::move(_pending[i]);
      _place = std::move(p.place);
      // A path that fails has been reported by Resolve; the field stays unassigned and the
      // remaining references are still tried.
      if (GameObject* target = Resolve(*p.path, *p.holder, roots)) p.assign(*target);
    }
    _pending.clear();
  }

  /// Runs the rules on the decoded values (after ResolveAll, where there are references).
  void RunChecks() {
    for (size_t i = 0; i < _checks.size(); ++i) {
      // Without this, errors would name whatever object and field were handled last.
      _place = std::move(_checks[i].place);
      _checks[i].step();
    }
    _checks.clear();
  }

 private:
  // A reference waiting for its target. The holder is the object relative paths start from;
  // neither pointer owns what it points to.
  struct Pending {
    const DataValue* path;
    GameObject* holder;
    Place place;
    std::function<void(GameObject&)> assign;
  };
  struct Check {
    Place place;
    std::function<void()> step;
  };

  // Joins the fields with dots, except before an index: "Path", "points", "[2]" becomes
  // "Path.points[2]".
  std::string FieldPath() const {
    std::string out;
    for (const std::string& f : _place.fields) {
      if (!out.empty() && !f.starts_with('[')) out += '.';
      out += f;
    }
    return out;
  }

  // The resource name of a path value, "" (with the error reported) when it is not usable.
  std::string ResourceName(const DataValue& path, std::string_view prefix) {
    if (!ExpectKind(path, DataValue::Kind::String, *this)) return "";
    // A view into the value's own string, so removing the prefix copies nothing and the value
    // stays as written for later messages.
    std::string_view name = path.string;
    if (!prefix.empty() && name.starts_with(prefix)) name.remove_prefix(prefix.size());
    if (std::string why = CheckResourcePath(name); !why.empty()) {
      Error(path, "resource path " + Quoted(name) + " " + why);
      return "";
    }
    if (!_resources) {
      Error(path, Quoted(name) + " cannot be loaded here: no resources to load it from");
      return "";
    }
    return std::string(name);
  }

  // The first part decides the start: "/" means a top-level object of the file, "." or ".." the
  // holder, anything else the top of the holder's own tree. For a holder /Room/Table/Lamp,
  // "../Cup" and "Table/Cup" both reach /Room/Table/Cup, while "/Door/Knob" looks in the top-level
  // object Door. Returns null once the error is reported.
  GameObject* Resolve(const DataValue& value, GameObject& holder, std::span<GameObject* const> roots) {
    std::string_view path = value.string;
    auto fail = [&](const std::string& why) -> GameObject* {
      Error(value, Quoted(value.string) + " names no object in this file: " + why);
      return nullptr;
    };
    if (path.empty()) return fail("the path is empty");
    if (path.starts_with("asset:")) return fail("it is an asset path, and an object is expected here");

    GameObject* at = nullptr;
    bool absolute = path.starts_with('/');
    if (absolute) path.remove_prefix(1);
    std::vector<std::string_view> segments;
    for (size_t start = 0;;) {
      size_t slash = path.find('/', start);
      // For the last part slash is npos, and substr cuts the oversized length at the end of the
      // path. "a/" gives "a" and "", and the empty part is refused in the walk below.
      segments.push_back(path.substr(start, slash - start));
      if (slash == std::string_view::npos) break;
      start = slash + 1;
    }
    size_t i = 0;
    if (absolute) {
      for (GameObject* root : roots)
        if (root->name == segments[0]) {
          // Names need not be unique in a file, but one used in a path must be, so an ambiguous
          // path is an error instead of a silent choice of the first match.
          if (at) return fail("there are two top-level objects named " + Quoted(root->name));
          at = root;
        }
      if (!at) return fail("there is no top-level object " + Quoted(segments[0]));
      // The first part was used up in choosing the root.
      i = 1;
    } else if (segments[0] == "." || segments[0] == "..") {
      at = &holder;
    } else {
      at = &holder;
      while (at->transform().parent()) at = &at->transform().parent()->gameObject();
    }
    for (; i < segments.size(); ++i) {
      std::string_view s = segments[i];
      if (s.empty()) return fail("it has an empty part");
      if (s == ".") continue;
      if (s == "..") {
        Transform* parent = at->transform().parent();
        // Top-level objects are not siblings to a relative path: from one of them, another is
        // reached by a path that starts with "/".
        if (!parent) return fail("'..' goes above the top of the file");
        at = &parent->gameObject();
        continue;
      }
      GameObject* child = nullptr;
      for (Transform* t : at->transform().children())
        if (t->gameObject().name == s) {
          // Two children can share a name when an entry adds a child to a placed template that
          // already has one of that name.
          if (child) return fail(Quoted(at->name) + " has two children named " + Quoted(s));
          child = &t->gameObject();
        }
      if (!child) return fail(Quoted(at->name) + " has no child " + Quoted(s));
      at = child;
    }
    return at;
  }

  std::string _file;
  ResourceLoader* _resources;
  std::vector<DataError>& _errors;
  size_t _firstError;
  Place _place;
  GameObject* _holder = nullptr;
  std::vector<Pending> _pending;
  std::vector<Check> _checks;
  // A deque, because adding at its end leaves references to earlier values valid; a vector would
  // move them and break the pointers held in _pending.
  std::deque<DataValue> _kept;
};

// Text for the unknown-key message. It has to be kept in step by hand with the keys BuildObject
// handles.
constexpr std::string_view kObjectKeys =
    "name, template, tag, layer, active, position, rotation, scale, children, components";
// Templates placed within templates: enough for a rat on a table in a room, and no loop.
constexpr int kDeepestPlacing = 8;

// Adds the component first and then decodes the entry's fields straight into it, in file order. A
// bad field is reported and the rest are still decoded; the half-filled component does no harm,
// since the error makes the whole file yield nothing.
void DecodeComponent(const DataValue& entry, GameObject& object, LoadContext& ctx) {
  if (!entry.isObject()) {
    ctx.Error(entry, "a component is written as {\"type\": ..., fields...}, found a " + std::string(entry.kindName()));
    return;
  }
  const DataValue* typeName = entry.Find("type");
  if (!typeName) {
    ctx.Error(entry, "a component needs its \"type\"");
    return;
  }
  if (!ExpectKind(*typeName, DataValue::Kind::String, ctx)) return;
  const TypeInfo* type = Registry::Global().Find(typeName->string);
  if (!type || type->kind != TypeInfo::Kind::Component) {
    std::vector<std::string> names;
    for (const TypeInfo* t : Registry::Global().all())
      if (t->kind == TypeInfo::Kind::Component) names.push_back(t->name);
    ctx.Error(*typeName, (type ? Quoted(typeName->string) + " is not a component type"
                               : "unknown component type " + Quoted(typeName->string)) +
                             SuggestName(typeName->string, names));
    return;
  }
  if (!type->add) {
    ctx.Error(*typeName, type->name + " cannot be added: it is only a base of other components");
    return;
  }
  Component& component = type->add(object);
  // Puts the type's name at the front of field paths, as in "Door.speed", so that a report tells
  // which component of the object is meant.
  FieldScope scope(ctx, type->name);
  for (const auto& [key, value] : entry.members) {
    if (key == "type") continue;
    // Handled before the field lookup, so a registered field called "enabled" could not be set
    // from a file.
    if (key == "enabled") {
      bool enabled = true;
      if (Codec<bool>::Decode(value, enabled, ctx)) component.SetEnabled(enabled);
      continue;
    }
    const FieldInfo* field = type->FindField(key);
    if (!field) {
      std::vector<std::string> names{"enabled"};
      // Inherited fields are offered as suggestions too, so the whole chain of bases is walked.
      for (const TypeInfo* t = type; t; t = t->base)
        for (const FieldInfo& f : t->fields) names.push_back(f.name);
      ctx.Error(value, type->name + " has no field " + Quoted(key) + SuggestName(key, names));
      continue;
    }
    FieldScope fieldScope(ctx, key);
    field->decode(static_cast<void*>(&component), value, ctx);
  }
  // Object references among the fields are still unset here, as ResolveObject has only queued
  // them.
  CheckLater(*type, static_cast<const void*>(&component), entry, ctx);
}

// Takes a name from the layer table or a number from 0 to 31. A string is looked up as a name even
// if it holds digits, so "3" is not layer 3. On an error the object keeps the layer it had.
void DecodeLayer(const DataValue& v, GameObject& object, LoadContext& ctx) {
  if (v.isString()) {
    if (int number = LayerTable::Global().NameToLayer(v.string); number >= 0) {
      object.layer = number;
      return;
    }
    ctx.Error(v, "unknown layer " + Quoted(v.string) + " (layers are named in layers.json)");
    return;
  }
  int number = 0;
  if (!Codec<int>::Decode(v, number, ctx)) return;
  if (number < 0 || number > 31) {
    ctx.Error(v, "layer " + std::to_string(number) + " is outside 0..31");
    return;
  }
  object.layer = number;
}

// The pointer leads into v itself, so it is good only as long as v is. Null means the error has
// been reported.
const std::string* ObjectName(const DataValue& v, LoadContext& ctx) {
  const DataValue* name = v.Find("name");
  if (!name) {
    ctx.Error(v, "an object needs a \"name\"");
    return nullptr;
  }
  FieldScope scope(ctx, "name");
  if (!ExpectKind(*name, DataValue::Kind::String, ctx)) return nullptr;
  const std::string& s = name->string;
  // Resolve splits paths at "/" and reads "." and ".." as steps, so an object with such a name
  // could not be reached by a path.
  if (s.empty() || s.find('/') != std::string::npos || s == "." || s == "..") {
    ctx.Error(*name, Quoted(s) + " cannot be an object name (empty, '.', '..' or with '/')");
    return nullptr;
  }
  return &s;
}

// An object's position or scale: beyond the world's extent the physics and the drawing break.
bool DecodeWithinWorld(const DataValue& v, Vector3& out, DecodeContext& ctx) {
  // When the range check below fails, out already holds the refused value, so callers use it only
  // after true.
  if (!Codec<Vector3>::Decode(v, out, ctx)) return false;
  const Limit world = InRange(-kWorldExtent, kWorldExtent);
  if (world.Holds(out.x) && world.Holds(out.y) && world.Holds(out.z)) return true;
  ctx.Error(v, "must be " + world.Describe() + " m along each axis, found " + Codec<Vector3>::Show(out));
  return false;
}

std::optional<DataValue> ReadData(const std::filesystem::path& file, std::vector<DataError>& errors);

// A template's values take the line of the entry that places it, so that a fault in what the
// template brings is reported where it is placed.
void PlaceAt(DataValue& v, int line) {
  v.line = line;
  for (DataValue& item : v.items) PlaceAt(item, line);
  for (DataValue::Member& member : v.members) PlaceAt(member.second, line);
}

// The pointer leads into v.members and is invalid once a member is added there.
DataValue* FindMember(DataValue& v, std::string_view key) {
  for (DataValue::Member& member : v.members)
    if (member.first == key) return &member.second;
  return nullptr;
}

// The placed template's object with what the entry writes instead: its name, place and other
// keys replace the template's; its components set fields of the template's component of the
// same type (or are added, when it has none); its children come after the template's.
DataValue Overridden(DataValue placed, const DataValue& entry) {
  PlaceAt(placed, entry.line);
  for (const auto& [key, value] : entry.members) {
    // If the template is itself built on another, its own "template" key stays in the result and
    // BuildObject expands it in the next round. Copying the entry's key over it would place the
    // same file again.
    if (key == "template") continue;
    DataValue* own = FindMember(placed, key);
    if (!own) {
      placed.members.emplace_back(key, value);
    } else if (key == "components" && own->isArray() && value.isArray()) {
      for (const DataValue& component : value.items) {
        // Null for a component that is no object or has no type. It then matches nothing and is
        // appended as it stands, and DecodeComponent reports it.
        const DataValue* type = component.isObject() ? component.Find("type") : nullptr;
        auto same = std::find_if(own->items.begin(), own->items.end(), [type](const DataValue& c) {
          const DataValue* t = c.isObject() ? c.Find("type") : nullptr;
          return type && t && t->isString() && t->string == type->string;
        });
        if (same == own->items.end()) {
          own->items.push_back(component);
          continue;
        }
        // Fields are replaced whole, not merged more deeply. A template's {"type": "Door",
        // "speed": 2, "open": false} under an entry's {"type": "Door", "speed": 5} ends with speed
        // 5 and open still false.
        for (const auto& [field, fieldValue] : component.members)
          if (DataValue* set = FindMember(*same, field))
            *set = fieldValue;
          else
            same->members.emplace_back(field, fieldValue);
      }
    } else if (key == "children" && own->isArray() && value.isArray()) {
      // Children are not matched by name, so an entry can add to a template's children but not
      // alter one of them.
      own->items.insert(own->items.end(), value.items.begin(), value.items.end());
    } else {
      *own = value;
    }
  }
  return placed;
}

// The object of the template that "template" names, as its file writes it; null after an error.
std::optional<DataValue> PlacedTemplate(const DataValue& path, LoadContext& ctx) {
  if (!ExpectKind(path, DataValue::Kind::String, ctx)) return std::nullopt;
  if (std::string why = CheckResourcePath(path.string); !why.empty()) {
    ctx.Error(path, "the template " + Quoted(path.string) + ": " + why);
    return std::nullopt;
  }
  auto file = ctx.resources() ? ctx.resources()->LocateFile(path.string, ".json") : std::nullopt;
  if (!file) {
    ctx.Error(path, "no template at " + Quoted(path.string));
    return std::nullopt;
  }
  // A separate list, so the faults of an unreadable template become one error on the placing line,
  // quoting the first of them.
  std::vector<DataError> errors;
  std::optional<DataValue> placed = ReadData(*file, errors);
  if (!placed || !placed->isObject()) {
    // ReadData reports an error whenever it returns nothing, so with an empty list placed holds a
    // value and reading its kind is sound.
    ctx.Error(path, "the template " + Quoted(path.string) + " is not one object: " +
                        (errors.empty() ? "it holds a " + std::string(placed->kindName()) : errors.front().ToString()));
    return std::nullopt;
  }
  return placed;
}

// Creates the object and its subtree inside tree, which owns them. Null is returned only when no
// object was created; faults in keys, components or children are reported but still return the
// object.
GameObject* BuildObject(const DataValue& v, Template& tree, GameObject* parent, const std::string& parentPath,
                        LoadContext& ctx) {
  // Until the name is known, errors are reported on the parent.
  ctx.SetObject(parent, parentPath);
  if (!v.isObject()) {
    ctx.Error(v, "an object is written as {\"name\": ..., ...}, found a " + std::string(v.kindName()));
    return nullptr;
  }
  if (const DataValue* path = v.Find("template")) {
    // PlacedTemplate reads files without a LoadingFile, so this count is what ends a template that
    // places itself. Eight levels pass, with placing at 0 to 7; the ninth is refused.
    if (ctx.placing >= kDeepestPlacing) {
      ctx.Error(*path, "templates are placed within each other more than " + std::to_string(kDeepestPlacing) +
                           " deep: one of them places itself");
      return nullptr;
    }
    std::optional<DataValue> placed;
    {
      // The scope must close before the recursive call below, since that calls SetObject, which
      // clears the field stack.
      FieldScope scope(ctx, "template");
      placed = PlacedTemplate(*path, ctx);
    }
    if (!placed) return nullptr;
    ++ctx.placing;
    // The merged value is kept in the context because references queued while building point into
    // it, and they are resolved long after this call has returned.
    GameObject* object = BuildObject(ctx.Keep(Overridden(std::move(*placed), v)), tree, parent, parentPath, ctx);
    --ctx.placing;
    return object;
  }
  const std::string* name = ObjectName(v, ctx);
  if (!name) return nullptr;
  GameObject& object = tree.CreateObject(*name, parent);
  std::string path = parentPath + "/" + *name;
  ctx.SetObject(&object, path);
  // Children wait until the loop is over, wherever the key stands. Building one calls SetObject,
  // which would clear the fields under the open scope and make the child the holder for the
  // components still to come.
  const DataValue* children = nullptr;
  for (const auto& [key, value] : v.members) {
    FieldScope scope(ctx, key);
    if (key == "name") {
      continue;
    } else if (key == "tag") {
      Codec<std::string>::Decode(value, object.tag, ctx);
    } else if (key == "layer") {
      DecodeLayer(value, object, ctx);
    } else if (key == "active") {
      // Values are decoded into a local first, so a faulty one leaves the object's own state as it
      // was.
      bool active = true;
      if (Codec<bool>::Decode(value, active, ctx)) object.SetActive(active);
    } else if (key == "position") {
      Vector3 p;
      if (DecodeWithinWorld(value, p, ctx)) object.transform().SetLocalPosition(p);
    } else if (key == "rotation") {
      Quaternion q;
      if (Codec<Quaternion>::Decode(value, q, ctx)) object.transform().SetLocalRotation(q);
    } else if (key == "scale") {
      Vector3 s;
      if (DecodeWithinWorld(value, s, ctx)) object.transform().SetLocalScale(s);
    } else if (key == "components") {
      if (!ExpectKind(value, DataValue::Kind::Array, ctx)) continue;
      for (size_t i = 0; i < value.items.size(); ++i) DecodeComponent(value.items[i], object, ctx);
    } else if (key == "children") {
      if (ExpectKind(value, DataValue::Kind::Array, ctx)) children = &value;
    } else {
      ctx.Error(value, "unknown key " + Quoted(key) + " of an object (" + std::string(kObjectKeys) + ")");
    }
  }
  // The results are ignored on purpose: a failed child has added its error, and its siblings are
  // still built so that theirs show too.
  if (children)
    for (const DataValue& child : children->items) BuildObject(child, tree, &object, path, ctx);
  return &object;
}

// Builds every top-level object of a file into its own template, then resolves references.
std::vector<std::shared_ptr<Template>> BuildFile(const DataValue& top, std::string_view templateName,
                                                 LoadContext& ctx) {
  // A file holds either a list of objects or a single one. An empty list gives no templates and no
  // error.
  std::vector<const DataValue*> tops;
  if (top.isArray())
    for (const DataValue& item : top.items) tops.push_back(&item);
  else
    tops.push_back(&top);
  std::vector<std::shared_ptr<Template>> templates;
  std::vector<GameObject*> roots;
  for (const DataValue* item : tops) {
    auto tree = std::make_shared<Template>(std::string(templateName));
    // A null root means nothing was created in this tree, so dropping it leaves no queued
    // reference with a dangling holder.
    if (GameObject* root = BuildObject(*item, *tree, nullptr, "", ctx)) {
      roots.push_back(root);
      templates.push_back(std::move(tree));
    }
  }
  // Waits for all the top-level objects, because a "/" path may name one that comes later in the
  // file. The rules run last and so see the references filled in.
  ctx.ResolveAll(roots);
  ctx.RunChecks();
  return templates;
}

// Different spellings of one file, through links or "..", give the same key. If the path cannot be
// resolved, it is used as given.
std::string FileKey(const std::filesystem::path& file) {
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(file, ec);
  return (ec ? file : canonical).string();
}

// The resource path a file would be loaded by: from the data folder that holds it, or else
// from its own folder's name ("Levels/Level_3" for any .../Levels/Level_3.json).
std::string ResourcePathOf(const std::filesystem::path& file, std::span<const std::filesystem::path> folders) {
  std::error_code ec;
  std::filesystem::path real = std::filesystem::weakly_canonical(file, ec);
  for (const std::filesystem::path& folder : folders) {
    std::filesystem::path base = std::filesystem::weakly_canonical(folder, ec);
    if (ec) continue;
    // Compares whole path parts, so a folder /data/Lev does not hold /data/Levels/a.json. With the
    // folder /data, /data/Levels/Level_3.json gives "Levels/Level_3". The first folder that holds
    // the file wins.
    auto [end, at] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
    if (end != base.end()) continue;
    std::filesystem::path relative;
    for (; at != real.end(); ++at) relative /= *at;
    return relative.replace_extension().generic_string();
  }
  return (file.parent_path().filename() / file.stem()).generic_string();
}

std::optional<DataValue> ReadData(const std::filesystem::path& file, std::vector<DataError>& errors) {
  auto text = ReadTextFile(file);
  if (!text) {
    std::optional<std::string> there = WhatStandsAt(file);
    errors.push_back({file.string(), 0, "", "",
                      !there           ? "does not exist"
                      : there->empty() ? "cannot be read"
                                       : *there});
    return std::nullopt;
  }
  return ParseData(*text, file.string(), errors);
}

std::shared_ptr<const Template> TemplateFromData(const DataValue& top, std::string_view file,
                                                 std::string_view resourcePath, ResourceLoader* resources,
                                                 std::vector<DataError>& errors) {
  LoadContext ctx(std::string(file), resources, errors);
  // BuildFile would accept a list, as scenes need, so it is refused here first.
  if (top.isArray()) {
    ctx.Error(top, "a template is one object tree, not a list of " + std::to_string(top.items.size()));
    return nullptr;
  }
  auto templates = BuildFile(top, std::filesystem::path(file).stem().string(), ctx);
  if (ctx.failed() || templates.empty()) return nullptr;
  const GameObject& root = templates.front()->root();
  // Resolving and checking left the place at the last queued entry; this points reports at the
  // root again. The null holder also makes any object reference asked for from here on an error.
  ctx.SetObject(nullptr, "/" + root.name);
  DataCheck check(ctx, top);
  CheckTemplate(resourcePath, root, check);
  // Asked a second time, because CheckTemplate can report through the context as well.
  if (ctx.failed()) return nullptr;
  return templates.front();
}

std::vector<GameObject*> SceneFromData(Engine& engine, const DataValue& top, std::string_view file,
                                       std::vector<DataError>& errors) {
  LoadContext ctx(std::string(file), &engine.Service<ResourceLoader>(), errors);
  auto templates = BuildFile(top, std::filesystem::path(file).stem().string(), ctx);
  // Leaves before anything is instantiated, so a faulty file adds nothing to the scene.
  if (ctx.failed()) return {};
  std::vector<const GameObject*> originals;
  for (auto& tree : templates) originals.push_back(&tree->root());
  // All roots go in one call, since a "/" path lets one top-level object refer to another that
  // lives in a different template.
  return engine.scene().InstantiateAll(originals);
}

}  // namespace

std::shared_ptr<const Template> LoadTemplateText(std::string_view text, std::string_view file,
                                                 ResourceLoader* resources, std::vector<DataError>& errors) {
  auto top = ParseData(text, file, errors);
  // The braces matter: with parentheses this line would declare a function, and no key would be
  // held.
  LoadingFile loading{std::string(file)};
  return top ? TemplateFromData(*top, file, "", resources, errors) : nullptr;
}

std::shared_ptr<const Template> LoadTemplateFile(const std::filesystem::path& file, ResourceLoader* resources,
                                                 std::vector<DataError>& errors, std::string_view resourcePath) {
  auto top = ReadData(file, errors);
  if (!top) return nullptr;
  // Must stay alive through TemplateFromData, where a nested load can come back to this function
  // with the same file.
  LoadingFile loading(FileKey(file));
  if (loading.cycle) {
    errors.push_back({file.string(), 0, "", "", "names itself through the templates and assets it uses"});
    return nullptr;
  }
  return TemplateFromData(*top, file.string(), resourcePath, resources, errors);
}

std::shared_ptr<const void> LoadAssetFile(const TypeInfo& type, const std::filesystem::path& file,
                                          ResourceLoader* resources, std::vector<DataError>& errors) {
  auto top = ReadData(file, errors);
  if (!top) return nullptr;
  LoadingFile loading(FileKey(file));
  if (loading.cycle) {
    errors.push_back({file.string(), 0, "", "", "names itself through the assets it uses"});
    return nullptr;
  }
  LoadContext ctx(file.string(), resources, errors);
  if (!ExpectKind(*top, DataValue::Kind::Object, ctx)) return nullptr;
  const DataValue* typeName = top->Find("type");
  if (!typeName) {
    ctx.Error(*top, "an asset file names its \"type\" (" + type.name + " expected here)");
    return nullptr;
  }
  if (!ExpectKind(*typeName, DataValue::Kind::String, ctx)) return nullptr;
  // The name must match exactly; a type derived from the expected one is refused.
  if (typeName->string != type.name) {
    ctx.Error(*typeName,
              "the asset's type is " + Quoted(typeName->string) + ", and " + Quoted(type.name) + " is expected here");
    return nullptr;
  }
  // "type" names the record and is not one of its fields, so it is taken out of a copy. The copy
  // stays alive until the checks have run.
  DataValue fields = *top;
  std::erase_if(fields.members, [](const auto& m) { return m.first == "type"; });
  std::shared_ptr<void> asset = type.make();
  DecodeRecord(type, asset.get(), fields, ctx);
  // There is no ResolveAll here: an asset has no holder, so ResolveObject reports object
  // references at once and queues none.
  ctx.RunChecks();
  if (ctx.failed()) return nullptr;
  return asset;
}

std::vector<GameObject*> LoadSceneText(Engine& engine, std::string_view text, std::string_view file,
                                       std::vector<DataError>& errors) {
  auto top = ParseData(text, file, errors);
  LoadingFile loading{std::string(file)};
  return top ? SceneFromData(engine, *top, file, errors) : std::vector<GameObject*>{};
}

std::vector<GameObject*> LoadSceneFile(Engine& engine, const std::filesystem::path& file,
                                       std::vector<DataError>& errors) {
  auto top = ReadData(file, errors);
  if (!top) return {};
  // Keeps the scene's key on the stack, so a template or asset load that leads back to this file
  // is refused as a cycle.
  LoadingFile loading(FileKey(file));
  return SceneFromData(engine, *top, file.string(), errors);
}

// Loads the file as a run would, in an engine of its own, but instantiates nothing. The results of
// the loaders are dropped; success means that no error was added, including those the data folders
// caused.
bool CheckFile(const std::filesystem::path& file, std::span<const std::filesystem::path> folders,
               std::vector<DataError>& errors) {
  size_t before = errors.size();
  Engine engine;
  engine.log().SetEcho(false);
  // What the data folders themselves get wrong (a layer table that is no file) a run logs.
  Subscription reportErrors = engine.log().AddListener([&errors](LogLevel level, std::string_view text) {
    // Log errors come with no file or line, so ToString gives the bare message.
    if (level == LogLevel::Error) errors.push_back({"", 0, "", "", std::string(text)});
  });
  // Comes after the listener is in place, so that errors logged while the folders are set up are
  // caught.
  UseDataFolders(engine, {folders.begin(), folders.end()});
  auto top = ReadData(file, errors);
  if (!top) return false;
  ResourceLoader& resources = engine.Service<ResourceLoader>();
  // The content decides the kind: an object with a top-level "type" is an asset, a list is a
  // scene, and any other object is a template, except in layers.json.
  const DataValue* typeName = top->isObject() ? top->Find("type") : nullptr;
  if (typeName) {
    const TypeInfo* type = typeName->isString() ? Registry::Global().Find(typeName->string) : nullptr;
    if (!type || type->kind != TypeInfo::Kind::Asset) {
      std::vector<std::string> names;
      for (const TypeInfo* t : Registry::Global().all())
        if (t->kind == TypeInfo::Kind::Asset) names.push_back(t->name);
      errors.push_back({file.string(), typeName->line, "", "type",
                        "unknown asset type" + (typeName->isString() ? " " + Quoted(typeName->string) : "") +
                            SuggestName(typeName->string, names)});
      return false;
    }
    LoadAssetFile(*type, file, &resources, errors);
  } else if (file.filename() == "layers.json") {
    LoadLayerNames(file, errors);
  } else if (top->isArray()) {
    // Does the part of SceneFromData that finds errors; the templates built are discarded.
    LoadingFile loading(FileKey(file));
    LoadContext ctx(file.string(), &resources, errors);
    BuildFile(*top, file.stem().string(), ctx);
  } else {
    // The resource path is worked out from the folders so that CheckTemplate gets the name the
    // template would be loaded by.
    LoadTemplateFile(file, &resources, errors, ResourcePathOf(file, folders));
  }
  return errors.size() == before;
}

}  // namespace platform

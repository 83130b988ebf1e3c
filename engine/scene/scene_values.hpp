#pragma once
// Field values of a scene file, read by their registered type: the part of the scene reader
// that knows what "@id", "$asset" and calls mean. Used by scene_parse.cpp only.
#include <fmt/format.h>

#include <string>
#include <string_view>

#include "engine/scene/scene_document.hpp"

namespace hp::sceneio {

// What a JSON value is, for "expected X, found Y".
std::string found(const JsonValue& j);
bool readVec3(JsonValue j, Vec3& out);
// [x, y, z, w] or Euler degrees [x, y, z]; `why` says what is wrong otherwise.
bool readQuat(JsonValue j, Quat& out, std::string& why);

// A field's name in problems, put together only when there is one: "Type.field", then "[i]"
// for a list element and ".arg" for a call's argument.
struct Label {
    std::string_view type;  // with `name`: "Type.name"
    std::string_view name;
    const Label* parent = nullptr;
    long index = -1;
    std::string str() const {
        std::string s = parent ? parent->str() : std::string(type);
        if (index >= 0) s += fmt::format("[{}]", index);
        if (!name.empty()) {
            if (!s.empty()) s += ".";
            s += name;
        }
        return s;
    }
};

class ValueReader {
  public:
    explicit ValueReader(SceneDocument& doc) : doc_(doc) {}
    // Reads `j` as a value of type `t`. On a mismatch the problem goes into the document and
    // it returns false. Needs the document's ids and component types already read.
    bool read(JsonValue j, const TypeDesc& t, const std::string& path, const Label& field,
              DocValue& out);

  private:
    void problem(const std::string& path, const Label& field, std::string message) {
        doc_.problems.push_back({doc_.file, path, field.str(), std::move(message)});
    }
    bool readRef(std::string_view s, const TypeDesc& t, const std::string& path, const Label& field,
                 DocRef& out);
    bool mismatch(JsonValue j, const TypeDesc& t, const std::string& path, const Label& field,
                  std::string_view detail = {});
    bool readEnum(JsonValue j, const TypeDesc& t, const std::string& path, const Label& field,
                  DocValue& out);
    bool readList(JsonValue j, const TypeDesc& t, const std::string& path, const Label& field,
                  DocValue& out);
    bool readCall(JsonValue j, const std::string& path, const Label& field, DocValue& out);
    // Resolves a call's "@id" or "@id:Type" into out.ref: the operation's argument type, or
    // null after saying what is wrong.
    const TypeDesc* callTarget(std::string_view target, const std::string& path, const Label& field,
                               DocValue& out);
    const TypeDesc* componentCall(const DocObject& o, std::string_view typeName,
                                  std::string_view target, const std::string& path,
                                  const Label& field, DocValue& out);
    void checkAccepts(const ClassInfo& target, const TypeDesc& t, const std::string& path,
                      const Label& field, std::string_view what);
    int firstComponent(const DocObject& o, const ClassInfo& type) const;
    const DocObject* objectById(std::string_view id) const;
    // The registered class a reference field wants (null when the registry has none). Fields
    // of one type come in runs, and the registry hashes the type's name to tell.
    const ClassInfo* refClass(const TypeDesc& t);

    SceneDocument& doc_;
    const TypeDesc* lastRefType_ = nullptr;  // the registry is read-only while a scene is read
    const ClassInfo* lastRefClass_ = nullptr;
};

}  // namespace hp::sceneio

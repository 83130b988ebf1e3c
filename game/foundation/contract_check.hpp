// What the game's scene contracts share: problems reported against the document, the objects
// references point at, and the rule that every reference field the game reads is set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/scene_check.hpp"
#include "engine/scene/scene_document.hpp"

namespace hp::game {

class ContractCheck {
  public:
    ContractCheck(const SceneDocument& doc, std::vector<SceneProblem>& out)
        : doc_(doc), out_(out) {}

    void report(const DocObject* o, std::string field, std::string message);

    // The object a reference value points at; null for anything else.
    const DocObject* target(const DocValue& v) const;

    // Every reference field set and every list entry pointing somewhere; `skip` names fields
    // the game does not read from the scene.
    using FieldFilter = bool (*)(std::string_view field);
    void references(const DocObject& o, const DocComponent& c, FieldFilter skip = nullptr);

  protected:
    const SceneDocument& doc_;
    std::vector<SceneProblem>& out_;
};

}  // namespace hp::game

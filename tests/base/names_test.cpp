// The names the code finds content by are the names the bundled data gives it.
#include "base/names.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/data.h"
#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "tests/main_scene.h"

namespace {

namespace fs = std::filesystem;

// Every "tag" given to an object anywhere in the value.
void CollectTags(const platform::DataValue& value, std::set<std::string>& tags) {
  // Both the named members and the list items are descended into, so a tag is found at any depth.
  // A "tag" whose value is not a string is not recorded, but is still searched like any other
  // member.
  for (const auto& [key, member] : value.members) {
    if (key == "tag" && member.isString()) tags.insert(member.string);
    CollectTags(member, tags);
  }
  for (const platform::DataValue& item : value.items) CollectTags(item, tags);
}

TEST(Names, EveryTagTheCodeComparesIsOnSomeBundledObject) {
  std::set<std::string> tags;
  for (const auto& entry : fs::recursive_directory_iterator(platform::BundledDataFolder())) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    // A fresh list for each file, so that a parse error is reported once, against the file it came
    // from.
    std::vector<platform::DataError> errors;
    if (auto top = platform::ParseData(text.str(), entry.path().string(), errors)) CollectTags(*top, tags);
    EXPECT_THAT(errors, testing::IsEmpty()) << entry.path();
  }
  // The set holds std::string and has no lookup by string_view, hence the copy. EXPECT lets one
  // run list every missing tag.
  for (std::string_view tag : names::tag::kAll) EXPECT_TRUE(tags.contains(std::string(tag))) << tag;
}

TEST(Names, EveryLayerAreaPathAndObjectTheCodeNamesIsInTheBundledData) {
  const std::vector<fs::path> bundled = {platform::BundledDataFolder()};
  for (const platform::DataError& e : platform::CheckLayerNames(bundled, names::layer::kAll))
    ADD_FAILURE() << e.ToString();

  // A negative index counts as an area that navigation does not know.
  EXPECT_GE(platform::Navigation::GetAreaFromName(names::area::kWalkable), 0);

  for (std::string_view path : {names::path::kMainScene, names::path::kWalkCameraOffset})
    EXPECT_TRUE(platform::LocateDataFile(bundled, path)) << path;
  // The prefix is not a file name by itself: a level number completes it, and level 1 stands for
  // the rest here.
  EXPECT_TRUE(platform::LocateDataFile(bundled, std::string(names::path::kLevelTemplatePrefix) + "1"));
  EXPECT_TRUE(names::path::kLevelTemplatePrefix.starts_with(names::path::kLevelsFolder));

  platform::Engine engine;
  engine.log().SetEcho(false);
  // The lookups below need the loaded scene, so a failed load ends the test here.
  ASSERT_TRUE(test::LoadMainScene(engine));
  for (std::string_view path : {names::object::kPlayButton, names::object::kNextButton, names::object::kRetryButton})
    EXPECT_TRUE(engine.scene().Find(path)) << path;
}

// A hook an operation says it invokes is a hook of its own type, or check would never follow it.
TEST(Names, EveryHookAnOperationSaysItInvokesIsAHookOfItsType) {
  int declared = 0;
  for (const platform::TypeInfo* type : platform::Registry::Global().all())
    for (const platform::OperationInfo& op : type->operations)
      for (const std::string& hook : op.invokes) {
        ++declared;
        // FindField's result is tested for null before wiredHook is read, so a misspelt hook fails
        // the expectation instead of crashing the test.
        const platform::FieldInfo* field = type->FindField(hook);
        EXPECT_TRUE(field && field->wiredHook) << type->name << "." << op.name << " invokes " << hook;
      }
  // With no types registered or no hooks declared, the loops would check nothing and the test
  // would pass; the count rules that out.
  EXPECT_GT(declared, 0);
}

}  // namespace

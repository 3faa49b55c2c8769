#include "app/tools/JsonTextScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using app::tools::JsonMember;
using app::tools::JsonSpan;
using app::tools::JsonTextScanner;

namespace {

std::string Text(const std::string& text, JsonSpan span) {
  return text.substr(span.begin, span.end - span.begin);
}

}  // namespace

TEST(JsonTextScanner, FindsEachMemberAsWrittenThroughStringsEscapesAndNesting) {
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, std::string>> members;  // key, value as written
  };
  const Case cases[] = {
      {R"({"a": 1, "b": [1, {"c": "]}"}], "d": "x\"}"})",
       {{"a", "1"}, {"b", R"([1, {"c": "]}"}])"}, {"d", R"("x\"}")"}}},
      {"{ }", {}},
      {"{\r\n\t\"k\" :\n  -1.5e3 ,\"t\":true}", {{"k", "-1.5e3"}, {"t", "true"}}},
      // A key written with escapes reads as the key it spells.
      {R"({"\u0063hildren": [], "s\\": null})", {{"children", "[]"}, {"s\\", "null"}}},
      // A byte-order mark before the document.
      {"\xEF\xBB\xBF{\"a\": {}}", {{"a", "{}"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const JsonTextScanner scanner(c.text);
    const auto root = scanner.Root();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->end, c.text.size());
    const auto members = scanner.Members(*root);
    ASSERT_TRUE(members);
    ASSERT_EQ(members->size(), c.members.size());
    for (std::size_t i = 0; i < c.members.size(); ++i) {
      EXPECT_EQ((*members)[i].key, c.members[i].first);
      EXPECT_EQ(Text(c.text, (*members)[i].value), c.members[i].second);
    }
  }
}

TEST(JsonTextScanner, ListsArrayElementsAsWritten) {
  const std::string text = "[ {\"a\": [1, 2]},\n  \"[,\" , 3 ,[[]] ]";
  const JsonTextScanner scanner(text);
  const auto elements = scanner.Elements(*scanner.Root());
  ASSERT_TRUE(elements);
  std::vector<std::string> written;
  for (const JsonSpan& e : *elements)
    written.push_back(Text(text, e));
  EXPECT_EQ(written, (std::vector<std::string>{R"({"a": [1, 2]})", R"("[,")", "3", "[[]]"}));
  EXPECT_TRUE(scanner.Elements(*scanner.ValueAt(text.find("[1"))));
  EXPECT_TRUE(scanner.Elements({0, 2}) == std::nullopt);  // "[ " is not an array
}

TEST(JsonTextScanner, RefusesTextItCannotFollow) {
  for (const std::string text : {R"({"a": "open)", R"([1, 2})", R"({"a": 1 "b": 2})", R"({"a" 1})",
                                 R"({"a": 1,})", "", "]"}) {
    SCOPED_TRACE(text);
    const JsonTextScanner scanner(text);
    const auto root = scanner.Root();
    if (!root) continue;
    EXPECT_FALSE(scanner.Members(*root) || scanner.Elements(*root));
  }
}

TEST(JsonTextScanner, TellsALinesIndentAndWhetherAValueStartsIt) {
  const std::string text = "{\n\t  \"a\": 1,\n  \"b\": 2, \"c\": 3}";
  const JsonTextScanner scanner(text);
  EXPECT_EQ(scanner.LineIndent(text.find("\"a\"")), "\t  ");
  EXPECT_EQ(scanner.LineIndent(text.find("\"c\"")), "  ");
  EXPECT_EQ(scanner.LineIndent(0), "");
  EXPECT_TRUE(scanner.StartsLine(text.find("\"a\"")));
  EXPECT_TRUE(scanner.StartsLine(0));
  EXPECT_FALSE(scanner.StartsLine(text.find("\"c\"")));
}

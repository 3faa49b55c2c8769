/*
 * Checks the text side of the UI without drawing anything: colour markup, text measuring, size
 * fitting, alignment, font lookup and the bounds of world texts. Parsing splits a source string
 * into plain text and coloured runs, and the layout functions then work on the plain text with a
 * fixed advance per glyph, so expected sizes are simple products. Apart from the font and world
 * text tests, no world is needed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/TextMarkup.h"
#include "engine/ui/UIText.h"
#include "engine/ui/WorldText.h"

namespace engine {
namespace {

using ::testing::ElementsAre;

// "text|#RRGGBBAA" per tinted run, "text|-" per untinted one: a whole parse in one readable line.
std::vector<std::string> Runs(const MarkupText& parsed) {
  std::vector<std::string> out;
  for (const TextRun& run : parsed.runs) {
    std::string colour = "-";
    if (run.tinted) {
      // Holds '#', eight hex digits and the closing zero, which is enough as long as each channel
      // lies within 0..1.
      char hex[10];
      // Adding 0.5 rounds to the nearest value. Without it, a channel that comes back as 164.99
      // instead of 165 would print as A4 and not A5.
      std::snprintf(
          hex, sizeof hex, "#%02X%02X%02X%02X", static_cast<int>(run.color.r * 255 + 0.5f),
          static_cast<int>(run.color.g * 255 + 0.5f), static_cast<int>(run.color.b * 255 + 0.5f),
          static_cast<int>(run.color.a * 255 + 0.5f));
      colour = hex;
    }
    out.push_back(parsed.plain.substr(run.begin, run.length) + "|" + colour);
  }
  return out;
}

TEST(UiMarkup, ParsesColourTagsIntoRunsAndPlainText) {
  struct Case {
    const char* source;
    const char* plain;
    std::vector<std::string> runs;
  };
  // Closing a nested tag returns to the colour outside it, so "c" is red again. Neighbouring runs
  // of one colour are joined, tag and colour names ignore case, and a missing end tag colours the
  // rest. When an opening tag is rejected, as with "blurple", its closing tag stays in the text
  // too.
  const Case cases[] = {
      {"plain", "plain", {"plain|-"}},
      {"<color=red>3</color> left", "3 left", {"3|#FF0000FF", " left|-"}},
      {"<color=red>a<color=#00FF00>b</color>c</color>d",
       "abcd",
       {"a|#FF0000FF", "b|#00FF00FF", "c|#FF0000FF", "d|-"}},
      {"<color=#FF000080>half</color>", "half", {"half|#FF000080"}},
      {"<COLOR=\"Yellow\">y</Color>", "y", {"y|#FFFF00FF"}},
      {"<color=orange>unclosed", "unclosed", {"unclosed|#FFA500FF"}},
      {"<color=green>a</color><color=green>b</color>", "ab", {"ab|#008000FF"}},
      // Anything that is not a colour tag stays in the text, brackets and all.
      {"<b>bold</b>", "<b>bold</b>", {"<b>bold</b>|-"}},
      {"<color=blurple>x</color>", "<color=blurple>x</color>", {"<color=blurple>x</color>|-"}},
      {"<color=#12345>x", "<color=#12345>x", {"<color=#12345>x|-"}},
      {"a</color>b", "a</color>b", {"a</color>b|-"}},
      {"1 < 2 <color=white>ok</color> x<", "1 < 2 ok x<", {"1 < 2 |-", "ok|#FFFFFFFF", " x<|-"}},
      {"", "", {}},
  };
  for (const Case& c : cases) {
    MarkupText parsed;
    ParseMarkup(c.source, parsed);
    EXPECT_EQ(parsed.plain, c.plain) << c.source;
    EXPECT_EQ(Runs(parsed), c.runs) << c.source;
  }
}

TEST(UiMarkup, ReparsingReplacesThePreviousText) {
  // The result object is reused on purpose: text or runs left from the longer first parse would
  // show up in the second.
  MarkupText parsed;
  ParseMarkup("<color=red>long red text</color>", parsed);
  ParseMarkup("ok", parsed);
  EXPECT_THAT(Runs(parsed), ElementsAre("ok|-"));
}

TEST(UiMarkup, RunColourKeepsTheTextsFade) {
  const glm::vec4 base{0.2f, 0.2f, 0.2f, 0.5f};
  // The white stored here must not appear in the result, because an untinted run takes the base
  // colour as it is.
  const TextRun plain{0, 1, false, glm::vec4(1.0f)};
  // A tint replaces the base's red, green and blue but multiplies alpha: 0.5 * 0.5 = 0.25.
  const TextRun tinted{0, 1, true, {1.0f, 0.0f, 0.0f, 0.5f}};
  EXPECT_EQ(plain.Resolve(base), base);
  EXPECT_EQ(tinted.Resolve(base), glm::vec4(1.0f, 0.0f, 0.0f, 0.25f));
}

TEST(UiTextLayout, MeasureCountsGlyphsAndLines) {
  EXPECT_EQ(MeasureText("", 10.0f), glm::vec2(0.0f));
  // The widest line sets the width and each line adds to the height: 4 * 0.6 * 10 = 24 across and
  // 2 * 1.2 * 10 = 24 down.
  const glm::vec2 two = MeasureText("ab\nabcd", 10.0f);
  EXPECT_FLOAT_EQ(two.x, 4 * kGlyphAdvance * 10.0f);
  EXPECT_FLOAT_EQ(two.y, 2 * kLineHeight * 10.0f);
  // "é" is two bytes and one glyph.
  EXPECT_FLOAT_EQ(MeasureText("\xC3\xA9t\xC3\xA9", 1.0f).x, 3 * kGlyphAdvance);
}

TEST(UiTextLayout, FitFontSizeStaysWithinItsBounds) {
  // "abcd" at size 1 measures 2.4 x 1.2.
  EXPECT_FLOAT_EQ(FitFontSize("abcd", {24.0f, 100.0f}, 5.0f, 50.0f), 10.0f);
  // The box would allow 2400 / 2.4 = 1000, so the maximum applies. In the next line it would need
  // about 0.42 and the minimum wins, even though the text then overflows. Empty text puts no limit
  // on the size and gets the maximum.
  EXPECT_FLOAT_EQ(FitFontSize("abcd", {2400.0f, 1200.0f}, 5.0f, 50.0f), 50.0f);
  EXPECT_FLOAT_EQ(FitFontSize("abcd", {1.0f, 1.0f}, 5.0f, 50.0f), 5.0f);
  EXPECT_FLOAT_EQ(FitFontSize("", {1.0f, 1.0f}, 5.0f, 50.0f), 50.0f);
}

TEST(UiTextLayout, AlignmentPlacesTheTextInItsBox) {
  const Rect box{{100, 200}, {300, 100}};
  const glm::vec2 size{100, 20};
  struct Case {
    TextAlignment alignment;
    glm::vec2 min;
  };
  // The box spans x 100..400 and y 200..300 with y pointing up, so upper text starts at 300 - 20 =
  // 280. Centred text starts at 100 + (300 - 100) / 2 = 200 and 200 + (100 - 20) / 2 = 240.
  const Case cases[] = {
      {TextAlignment::UpperLeft, {100, 280}},  {TextAlignment::MiddleCenter, {200, 240}},
      {TextAlignment::LowerRight, {300, 200}}, {TextAlignment::UpperRight, {300, 280}},
      {TextAlignment::MiddleLeft, {100, 240}}, {TextAlignment::LowerCenter, {200, 200}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AlignInBox(box, size, c.alignment), (Rect{c.min, size}))
        << static_cast<int>(c.alignment);
  }
}

TEST(UiTextLayout, ArialAndUnknownFontsResolveToDejaVuSans) {
  // The flag separates an accepted substitute from a missing font, since the returned path is the
  // same in these cases.
  bool known = false;
  EXPECT_EQ(ResolveFontPath("Arial.ttf", &known), kDefaultFontPath);
  EXPECT_TRUE(known);
  EXPECT_EQ(ResolveFontPath("", &known), kDefaultFontPath);
  EXPECT_TRUE(known);
  EXPECT_EQ(ResolveFontPath("Comic.ttf", &known), kDefaultFontPath);
  EXPECT_FALSE(known);

  World world;
  // Capturing starts before the texts are added, because the warning is given at that moment.
  // "Arial.ttf" must stay silent, which the total of one message confirms.
  LogCapture log;
  world.CreateObject("Score").AddComponentWith<UIText>([](UIText& t) { t.font = "Comic.ttf"; });
  world.CreateObject("Fine").AddComponentWith<UIText>([](UIText& t) { t.font = "Arial.ttf"; });
  EXPECT_TRUE(
      log.Has(LogLevel::Warning, "Score: font 'Comic.ttf' is not available; using DejaVu Sans"));
  EXPECT_EQ(log.Count(), 1u);
}

TEST(UiWorldText, BoundsPutTheAlignmentPointAtTheOrigin) {
  World world;
  WorldText* label = world.CreateObject("Gate").AddComponent<WorldText>();
  label->SetText("<color=green>+2</color>");
  EXPECT_EQ(label->plainText(), "+2");
  label->fontSize = 2.0f;

  // Two glyphs at size 2 measure 2.4 by 2.4, with the tags not counted. With the default alignment
  // the bounds start at (-1.2, -1.2).
  const float width = 2 * kGlyphAdvance * 2.0f;
  const float height = kLineHeight * 2.0f;
  EXPECT_EQ(label->LocalBounds(), (Rect{{-width / 2, -height / 2}, {width, height}}));
  // The text's upper left corner now sits at the origin, so it extends to the right and downwards,
  // and the lower edge is at -2.4.
  label->alignment = TextAlignment::UpperLeft;
  EXPECT_EQ(label->LocalBounds(), (Rect{{0, -height}, {width, height}}));
}

}  // namespace
}  // namespace engine

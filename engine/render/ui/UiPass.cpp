#include "engine/render/ui/UiPass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <imgui_internal.h>  // ImDrawListSharedData: our lists live outside any ImGui context

#include "engine/camera/Camera.h"
#include "engine/core/Log.h"
#include "engine/render/ui/ImDrawDataRenderer.h"
#include "engine/render/ui/MarkupTextDraw.h"
#include "engine/render/ui/UiFonts.h"
#include "engine/render/ui/UiSprites.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/WorldText.h"

namespace engine::render {
namespace {

/// The built-in sprite: a rectangle with its corners rounded by this share of its shorter side.
constexpr std::string_view kRoundedSprite = "rounded";
constexpr float kRoundedCornerShare = 0.25f;

/// World labels: the outline's colour (its alpha times the label's) and width in pixels.
constexpr glm::vec4 kLabelOutlineColor{0.05f, 0.05f, 0.08f, 0.85f};
constexpr float kLabelOutlinePixelsPerEm = 1.0f / 20.0f;
constexpr float kLabelOutlineMinPixels = 1.0f;
constexpr float kLabelOutlineMaxPixels = 2.0f;
/// Labels smaller than this on screen are not drawn.
constexpr float kLabelMinEmPixels = 1.0f;
/// Clip w (camera-space depth) a label's corners must exceed to be drawn.
constexpr float kLabelMinDepth = 1e-4f;
/// Glyphs may reach a little past the measured block (bearings, accents): margin for the
/// behind-the-camera and off-screen tests, in ems.
constexpr float kLabelBoundsMargin = 0.3f;
/// The world list's clip rect: labels are laid out far from the screen before being projected.
constexpr float kUnclipped = 1e7f;

bool IsBold(std::string_view fontPath) {
  return fontPath.find("Bold") != std::string_view::npos;
}

int ColumnOf(TextAlignment alignment) {
  return static_cast<int>(alignment) % 3;
}

struct LabelOrder {
  float depth = 0.0f;
  /// Labels at one depth keep the order they were enabled in.
  std::size_t index = 0;
  WorldText* label = nullptr;
};

}  // namespace

struct UiPass::Impl {
  enum class State { Fresh, Ready, Failed };

  State state = State::Fresh;
  UiFonts fonts;
  ImDrawDataRenderer renderer;
  ImDrawListSharedData shared;
  ImDrawList worldList{&shared};
  ImDrawList screenList{&shared};
  std::array<ImDrawList*, 2> lists{&worldList, &screenList};
  ImDrawData data;
  std::vector<UIDrawItem> items;
  std::vector<WorldText*> labels;
  std::vector<LabelOrder> order;
  UiTextureUploads textures;
  /// The world being drawn, for the frame.
  World* world = nullptr;
  glm::vec2 display{1.0f};

  bool SetUp();
  void BeginFrame();
  void AddLabels(const UISystem& ui, const glm::mat4& viewProjection);
  void AddLabel(const WorldText& label, const glm::mat4& viewProjection);
  void AddScreenItems(const UISystem& ui);
  void AddImage(const UIDrawItem& item);
  void AddText(const UIDrawItem& item);
  /// Clip space to display coordinates (pixels from the top left).
  ImVec2 ToDisplay(const glm::vec4& clip) const {
    return {(clip.x / clip.w * 0.5f + 0.5f) * display.x,
            (0.5f - clip.y / clip.w * 0.5f) * display.y};
  }
};

bool UiPass::Impl::SetUp() {
  if (!fonts.Load(ResolveFontPath("")) || !renderer.Init()) {
    Log::Error("UI pass cannot start; screen UI and world labels are not drawn");
    return false;
  }
  renderer.SetOutlineColor(kLabelOutlineColor);
  shared.TexUvWhitePixel = fonts.whitePixel();
  shared.CurveTessellationTol = 1.25f;
  shared.SetCircleTessellationMaxError(0.3f);
  shared.InitialFlags = ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedFill |
                        ImDrawListFlags_AllowVtxOffset;
  return true;
}

void UiPass::Impl::BeginFrame() {
  shared.ClipRectFullscreen = ImVec4(0.0f, 0.0f, display.x, display.y);
  for (ImDrawList* list : lists) {
    list->_ResetForNewFrame();
    list->PushTextureID(fonts.textureId());
  }
  worldList.PushClipRect(ImVec2(-kUnclipped, -kUnclipped), ImVec2(kUnclipped, kUnclipped));
  screenList.PushClipRectFullScreen();
}

void UiPass::Impl::AddLabels(const UISystem& ui, const glm::mat4& viewProjection) {
  labels.clear();
  ui.GetWorldTexts(labels);
  order.clear();
  for (WorldText* label : labels) {
    const glm::vec4 anchor =
        viewProjection * label->transform().localToWorldMatrix() * glm::vec4(0, 0, 0, 1);
    // Clip z grows with the distance along the view for perspective and orthographic cameras
    // alike (w is 1 for the latter).
    order.push_back({anchor.z, order.size(), label});
  }
  // Not stable_sort: it takes a scratch buffer every frame.
  std::sort(order.begin(), order.end(), [](const LabelOrder& a, const LabelOrder& b) {
    return a.depth != b.depth ? a.depth > b.depth : a.index < b.index;
  });
  for (const LabelOrder& entry : order)
    AddLabel(*entry.label, viewProjection);
}

void UiPass::Impl::AddLabel(const WorldText& label, const glm::mat4& viewProjection) {
  if (label.plainText().empty() || !(label.fontSize > 0.0f) || label.color.a <= 0.0f) return;
  const glm::mat4 toClip = viewProjection * label.transform().localToWorldMatrix();
  const float em = label.fontSize;

  // How many pixels an em of the label covers here, along its own x and y.
  const glm::vec4 origin = toClip * glm::vec4(0, 0, 0, 1);
  const glm::vec4 alongX = toClip * glm::vec4(em, 0, 0, 1);
  const glm::vec4 alongY = toClip * glm::vec4(0, em, 0, 1);
  if (origin.w <= kLabelMinDepth || alongX.w <= kLabelMinDepth || alongY.w <= kLabelMinDepth) {
    return;
  }
  const auto distance = [](ImVec2 a, ImVec2 b) { return std::hypot(a.x - b.x, a.y - b.y); };
  const ImVec2 originOnScreen = ToDisplay(origin);
  const float emPixels = std::max(distance(originOnScreen, ToDisplay(alongX)),
                                  distance(originOnScreen, ToDisplay(alongY)));
  if (emPixels < kLabelMinEmPixels) return;

  // Lay the text out in "text space" at the baked size (pixels of the atlas, y down), then map
  // text space onto the label's plane: one text pixel is `perPixel` local units.
  const UiFonts::Choice choice = fonts.Choose(IsBold(ResolveFontPath(label.font)), emPixels);
  if (choice.font == nullptr) return;
  const TextFace face{choice.font, choice.font->FontSize, choice.bakedEm};
  const glm::vec2 block = MeasureLines(face, label.plainText());
  const float perPixel = em / face.em;
  const Rect bounds = AlignInBox({}, block * perPixel, label.alignment);

  // Whole labels only: one reaching behind the camera would fold over; one wholly off screen is
  // skipped early.
  const Rect outer = bounds.Expanded(kLabelBoundsMargin * em);
  bool left = true, right = true, below = true, above = true;
  const glm::vec2 lo = outer.min;
  const glm::vec2 hi = outer.max();
  for (const glm::vec2 corner : {lo, hi, glm::vec2(lo.x, hi.y), glm::vec2(hi.x, lo.y)}) {
    const glm::vec4 clip = toClip * glm::vec4(corner, 0.0f, 1.0f);
    if (clip.w <= kLabelMinDepth) return;
    left = left && clip.x < -clip.w;
    right = right && clip.x > clip.w;
    below = below && clip.y < -clip.w;
    above = above && clip.y > clip.w;
  }
  if (left || right || below || above) return;

  // The outline is drawn with the text, per fragment (ImDrawDataRenderer::OutlineTag): each
  // glyph's quad grows by the outline's width, in position and uv alike.
  const float outlinePixels = std::clamp(emPixels * kLabelOutlinePixelsPerEm,
                                         kLabelOutlineMinPixels, kLabelOutlineMaxPixels);
  const ImFontConfig* config = choice.font->ConfigData;
  const ImFontAtlas* atlas = choice.font->ContainerAtlas;
  const glm::vec2 texelsPerPixel{config != nullptr ? config->OversampleH : 1,
                                 config != nullptr ? config->OversampleV : 1};
  // Very small labels would reach past the glyphs' padding: their outline thins there.
  const float outline =
      std::min(outlinePixels * face.em / emPixels,  // in text pixels
               UiFonts::kOutlineReachTexels / std::max(texelsPerPixel.x, texelsPerPixel.y));
  const ImVec2 tag = ImDrawDataRenderer::OutlineTag(
      ImVec2(outline * texelsPerPixel.x, outline * texelsPerPixel.y));
  const glm::vec2 uvPerPixel =
      texelsPerPixel / glm::vec2(std::max(atlas->TexWidth, 1), std::max(atlas->TexHeight, 1));
  const int firstVertex = worldList.VtxBuffer.Size;
  AddMarkupText(worldList, face, label.content(), label.color, ImVec2(0, 0), block.x,
                ColumnOf(label.alignment));
  // Glyph quads run top left, top right, bottom right, bottom left.
  constexpr std::array<glm::vec2, 4> kCorners{glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1),
                                              glm::vec2(-1, 1)};
  const float top = bounds.min.y + bounds.size.y;
  for (int i = firstVertex; i < worldList.VtxBuffer.Size; ++i) {
    ImDrawVert& vertex = worldList.VtxBuffer[i];
    const glm::vec2 corner = kCorners[static_cast<std::size_t>(i - firstVertex) % 4];
    const glm::vec2 position = glm::vec2(vertex.pos.x, vertex.pos.y) + corner * outline;
    vertex.uv.x += corner.x * outline * uvPerPixel.x + tag.x;
    vertex.uv.y += corner.y * outline * uvPerPixel.y + tag.y;
    const glm::vec4 local{bounds.min.x + position.x * perPixel, top - position.y * perPixel, 0.0f,
                          1.0f};
    vertex.pos = ToDisplay(toClip * local);
  }
}

void UiPass::Impl::AddScreenItems(const UISystem& ui) {
  ui.BuildDrawList(items);
  for (const UIDrawItem& item : items) {
    if (item.kind == UIDrawItem::Kind::Image) {
      AddImage(item);
    } else if (item.text != nullptr) {
      AddText(item);
    }
  }
}

void UiPass::Impl::AddImage(const UIDrawItem& item) {
  // Screen rects have y up from the bottom; the list's run down from the top.
  const ImVec2 topLeft(item.rect.min.x, display.y - item.rect.max().y);
  const ImVec2 bottomRight(item.rect.max().x, display.y - item.rect.min.y);
  const ImU32 color = PackColor(item.color);
  float rounding = 0.0f;
  if (item.sprite == kRoundedSprite) {
    rounding = kRoundedCornerShare * std::min(item.rect.size.x, item.rect.size.y);
  } else if (!item.sprite.empty()) {
    // Decided: an image whose sprite cannot be had still shows as its colour, so a panel keeps
    // its place and shape (the book reports the name once).
    const Texture* texture = world->Service<UiSpriteBook>().Find(item.sprite);
    const ImTextureID id = texture != nullptr ? textures.Get(*texture) : ImTextureID{};
    if (id != ImTextureID{}) {
      // Texture rows run from the bottom up: v = 1 is the image's top edge.
      screenList.AddImage(id, topLeft, bottomRight, ImVec2(0, 1), ImVec2(1, 0), color);
      return;
    }
  }
  screenList.AddRectFilled(topLeft, bottomRight, color, rounding,
                           rounding > 0.0f ? ImDrawFlags_RoundCornersAll : ImDrawFlags_None);
}

void UiPass::Impl::AddText(const UIDrawItem& item) {
  if (!(item.fontPixels > 0.0f)) return;
  const UiFonts::Choice choice = fonts.Choose(IsBold(item.fontPath), item.fontPixels);
  if (choice.font == nullptr) return;
  const TextFace face{choice.font, choice.size, item.fontPixels};
  const glm::vec2 block = MeasureLines(face, item.text->plain());
  const Rect placed = AlignInBox(item.rect, block, item.alignment);
  // Whole pixels: glyphs baked at the drawn size then map texel to pixel.
  const ImVec2 topLeft(std::round(placed.min.x), std::round(display.y - placed.max().y));
  AddMarkupText(screenList, face, *item.text, item.color, topLeft, block.x,
                ColumnOf(item.alignment));
}

UiPass::UiPass() : _impl(std::make_unique<Impl>()) {}

UiPass::~UiPass() = default;

void UiPass::Draw(engine::World& world, const glm::mat4& viewProjection, int width, int height) {
  Impl& impl = *_impl;
  if (width <= 0 || height <= 0) return;
  const UISystem* ui = world.FindService<UISystem>();
  if (ui == nullptr) return;
  if (impl.state == Impl::State::Fresh) {
    impl.state = impl.SetUp() ? Impl::State::Ready : Impl::State::Failed;
  }
  if (impl.state != Impl::State::Ready) return;

  // The UI's screen is the world's; without one set, the framebuffer is the screen.
  const EngineSettings& settings = world.settings();
  impl.display = {settings.screenWidth > 0 ? settings.screenWidth : width,
                  settings.screenHeight > 0 ? settings.screenHeight : height};
  impl.world = &world;
  impl.BeginFrame();
  // Without a camera the renderer passes no real view: labels have nowhere to stand.
  if (Camera::main(world) != nullptr) impl.AddLabels(*ui, viewProjection);
  impl.AddScreenItems(*ui);

  ImDrawData& data = impl.data;
  data.Valid = true;
  data.CmdLists = impl.lists.data();
  data.CmdListsCount = static_cast<int>(impl.lists.size());
  data.TotalVtxCount = impl.worldList.VtxBuffer.Size + impl.screenList.VtxBuffer.Size;
  data.TotalIdxCount = impl.worldList.IdxBuffer.Size + impl.screenList.IdxBuffer.Size;
  data.DisplayPos = ImVec2(0.0f, 0.0f);
  data.DisplaySize = ImVec2(impl.display.x, impl.display.y);
  data.FramebufferScale = ImVec2(static_cast<float>(width) / impl.display.x,
                                 static_cast<float>(height) / impl.display.y);
  impl.renderer.Render(data, width, height, /*outlinedLists=*/1);
}

}  // namespace engine::render

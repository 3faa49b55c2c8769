/*
 * Switches between alternative nail objects by hiding them all and then showing the chosen one, so
 * the previous choice need not be remembered.
 */
#include "gameplay/player/NailOpener.h"

#include <string>

#include "engine/core/Log.h"

void NailOpener::RegisterFields(engine::TypeBuilder<NailOpener>& t) {
  t.Field("nails", &NailOpener::nails);
}

void NailOpener::OpenIndexedNail(int indexToOpen) {
  for (const engine::Ref<engine::SceneObject>& nail : nails) {
    if (nail) nail->SetActive(false);
  }
  if (indexToOpen < 0 || indexToOpen >= static_cast<int>(nails.size())) {
    engine::Log::Error("NailOpener has no nail at index " + std::to_string(indexToOpen));
    return;
  }
  // An empty entry at a valid index leaves every nail hidden, without an error line.
  if (const engine::Ref<engine::SceneObject>& nail = nails[static_cast<std::size_t>(indexToOpen)])
    nail->SetActive(true);
}

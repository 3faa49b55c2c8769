/*
 * Runs a timed show as a routine that suspends for moveTime and then puts everything back.
 * startLocalPos, captured in Start, is where the object returns, so Start has to run before the
 * first show.
 */
#include "gameplay/nails/NailStylerController.h"

#include "engine/tween/Tween.h"

void NailStylerController::RegisterFields(engine::TypeBuilder<NailStylerController>& t) {
  t.Field("_particleSystem", &NailStylerController::_particleSystem);
  t.Field("_objects", &NailStylerController::_objects);
  t.Field("localMovePos", &NailStylerController::localMovePos);
  t.Field("moveTime", &NailStylerController::moveTime);
}

void NailStylerController::Start() {
  OpenCloseObjects(false);
  startLocalPos = transform().localPosition();
}

void NailStylerController::OpenCloseObjects(bool open) {
  for (auto& object : _objects) {
    if (object) object->SetActive(open);
  }
}

void NailStylerController::PlayAnimation() {
  // A request during a show is dropped; a second routine would otherwise have its objects hidden
  // when the first one ended.
  if (isPLaying) return;
  isPLaying = true;
  StartRoutine(Show());
}

engine::Routine NailStylerController::Show() {
  OpenCloseObjects(true);
  if (_particleSystem) _particleSystem->PlayWithChildren();
  const engine::TweenHandle slide = engine::Tween::LocalMove(transform(), localMovePos, moveTime);
  co_await engine::Seconds(moveTime);
  // Routines resume before tweens in a frame: a slide ending this frame would undo the snap back.
  slide.Kill();
  transform().SetLocalPosition(startLocalPos);
  if (_particleSystem) _particleSystem->StopWithChildren();
  OpenCloseObjects(false);
  // Cleared last, so a new show can begin only once position and objects are restored.
  isPLaying = false;
}

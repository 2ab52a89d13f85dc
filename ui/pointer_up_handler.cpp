/*
 * Keeps an entered flag in the game session and fires the hook when a frame finds it set with the
 * pointer held. Enter sets the flag; exit, enabling and firing clear it, so one entry fires once.
 */
#include "ui/pointer_up_handler.h"

#include "base/game_session.h"
#include "platform/engine.h"
#include "platform/registry.h"

void PointerUpHandler::OnEnable() { GameSession::Of(engine()).isMouseEnter = false; }

void PointerUpHandler::OnFrame() {
  // Entering without a touch leaves the flag set, so a press made later over the element still
  // fires.
  if (GameSession::Of(engine()).isMouseEnter && engine().input().GetPointer()) Execute();
}

void PointerUpHandler::OnPointerEnter(platform::UiPointerEvent&) { GameSession::Of(engine()).isMouseEnter = true; }

void PointerUpHandler::OnPointerExit(platform::UiPointerEvent&) { GameSession::Of(engine()).isMouseEnter = false; }

void PointerUpHandler::Execute() {
  if (!GameSession::Of(engine()).isMouseEnter) return;
  onExecute.Invoke();
  GameSession::Of(engine()).isMouseEnter = false;
}

// A release passes the same test, so it does nothing when a frame has already fired for this
// entry.
void PointerUpHandler::Execute(platform::UiPointerEvent&) {
  Execute();
  GameSession::Of(engine()).isMouseEnter = false;
}

SLING_COMPONENT(PointerUpHandler) {
  using H = PointerUpHandler;
  type.Field("onExecute", &H::onExecute,
             {.meaning = "fired once when a held touch is over the element, on the first frame of each entry"})
      .Operation("OnPointerEnter", &H::OnPointerEnter)
      .Operation("OnPointerExit", &H::OnPointerExit)
      .Operation("Execute", static_cast<void (H::*)()>(&H::Execute), {.invokes = {"onExecute"}})
      .Operation("Execute", static_cast<void (H::*)(platform::UiPointerEvent&)>(&H::Execute),
                 {.invokes = {"onExecute"}});
}

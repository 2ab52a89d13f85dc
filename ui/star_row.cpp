/*
 * Paints the row's children in order as stars, lit up to the earned count and dim after it. Show
 * and RevealWon both go through Paint, which first stops a running reveal, then writes colours and
 * scales, and queues the pops when revealing.
 */
#include "ui/star_row.h"

#include <vector>

#include "base/game_session.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/registry.h"
#include "platform/ui.h"

void StarRow::Show(int stars) {
  gameObject().SetActive(stars > 0);
  Paint(stars, false);
}

void StarRow::RevealWon() {
  // Shown even for 0 stars, unlike in Show: the row then stands all dim and nothing pops.
  gameObject().SetActive(true);
  Paint(GameSession::Of(engine()).wonStars, true);
}

void StarRow::Paint(int stars, bool reveal) {
  _reveal.Kill();
  if (reveal) _reveal = engine().tweens().Sequence(this);
  const auto children = transform().children();
  for (size_t i = 0; i < children.size(); ++i) {
    platform::Transform* star = children[i];
    // Compared as int, so a negative count lights no star; as size_t it would turn into a huge
    // one.
    const bool earned = static_cast<int>(i) < stars;
    if (auto* image = star->gameObject().GetComponent<platform::UiImage>())
      image->color = earned ? earnedColor : missedColor;
    const bool pops = reveal && earned;
    // Full size for the rest also restores a star whose pop was stopped halfway.
    star->SetLocalScale(pops ? platform::Vector3::zero() : platform::Vector3::one());
    // With a step of 0.25 s and a duration of 0.3 s, three stars start at 0, 0.25 and 0.5 s, and
    // the last is done at 0.8 s.
    if (pops)
      _reveal.Insert(static_cast<float>(i) * revealStep,
                     engine()
                         .tweens()
                         .LocalScaleTo(star, platform::Vector3::one(), revealDuration, this)
                         .SetEase(platform::Ease::OutBack));
  }
}

SLING_COMPONENT(StarRow) {
  type.Field("earnedColor", &StarRow::earnedColor, {.meaning = "a star earned"})
      .Field("missedColor", &StarRow::missedColor, {.meaning = "a star not earned"})
      .Field("revealStep", &StarRow::revealStep,
             {.units = "s", .limit = platform::InRange(0, 2), .meaning = "from one earned star's pop to the next"})
      .Field("revealDuration", &StarRow::revealDuration,
             {.units = "s", .limit = platform::InRange(0, 2), .meaning = "how long one earned star takes to pop up"})
      .Check([](const StarRow& row, platform::DataCheck& check) {
        if (row.transform().children().size() != 3) check.Error("", "a row of stars needs its three stars as children");
      })
      .Operation("Show", &StarRow::Show)
      .Operation("RevealWon", &StarRow::RevealWon);
}

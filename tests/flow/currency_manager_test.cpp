/*
 * Exercises the two currency counters from stored preferences through the component to the
 * interface texts and back to the store. Values are seeded before the scene starts, the
 * CurrencyManager is then added and a frame is stepped, after which tests change the counters.
 * Results are read from the public field, the texts and the recorded "prefs" events, so a change
 * that reaches only one of these places fails.
 */
#include "flow/currency_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "tests/flow/game_scene.h"

namespace {

using game_test::GameScene;
using testing::ElementsAre;
using testing::HasSubstr;
using Types = CurrencyManager::CurrencyTypes;

struct Wallet {
  explicit Wallet(std::initializer_list<std::pair<const char*, int>> stored = {}) {
    for (auto [key, value] : stored) game.prefs().SetInt(key, value);
    game.Start();
    currency = &game.engine.scene().CreateObject("Currency").AddComponent<CurrencyManager>();
    game.Step();  // restored before the first frame
    // Drops the start-up events, so a later Events("prefs") holds only the writes the test itself
    // caused.
    game.ClearTrace();
  }
  std::string primary(int i) const { return game.ui->primaryCurrencyTextsList[i]->text; }
  std::string secondary() const { return game.ui->secondaryCurrencyText->text; }

  GameScene game;
  CurrencyManager* currency = nullptr;
};

TEST(Currency, ShowsStoredCountersInTheirFormats) {
  struct Case {
    int primary, secondary;
    const char *primaryText, *secondaryText;
  };
  for (Case c : {Case{0, 0, "$0", "0 Coins"}, Case{1250, 7, "$1250", "7 Coins"}, Case{-30, -2, "$-30", "-2 Coins"}}) {
    SCOPED_TRACE(c.primaryText);
    // The zero case seeds nothing at all, so it covers missing keys, which must read as 0 and
    // still be shown.
    Wallet w(c.primary == 0 ? std::initializer_list<std::pair<const char*, int>>{}
                            : std::initializer_list<std::pair<const char*, int>>{{"primaryCurrency", c.primary},
                                                                                 {"secondaryCurrency", c.secondary}});
    EXPECT_EQ(w.currency->primaryCurrency, c.primary);
    EXPECT_EQ(w.primary(0), c.primaryText);
    EXPECT_EQ(w.primary(1), c.primaryText);
    EXPECT_EQ(w.secondary(), c.secondaryText);
  }
}

TEST(Currency, ChangesAreShownAndStoredAtOnce) {
  Wallet w({{"primaryCurrency", 100}, {"secondaryCurrency", 40}});
  w.currency->AddCurrency(Types::Secondary, -15);
  w.currency->AddCurrency(Types::Primary, 5);
  EXPECT_EQ(w.secondary(), "25 Coins");
  EXPECT_EQ(w.primary(1), "$105");
  w.currency->ResetCurrency(Types::Secondary);
  EXPECT_EQ(w.secondary(), "0 Coins");
  EXPECT_EQ(w.currency->primaryCurrency, 105);
  // Each change writes its own key alone, in call order: 40 - 15 = 25, then 100 + 5 = 105, then
  // the reset to 0.
  EXPECT_THAT(w.game.Events("prefs"),
              ElementsAre("secondaryCurrency=25", "primaryCurrency=105", "secondaryCurrency=0"));
  w.currency->AddCurrency(static_cast<Types>(7), 10);  // no such counter
  // Still the three writes from above: an out-of-range type stores nothing.
  EXPECT_EQ(w.game.Events("prefs").size(), 3u);
}

TEST(Currency, PayoutDrawsFrom750To2499AndAddsIt) {
  Wallet w({{"primaryCurrency", 100}});
  w.currency->GainPrimaryCurrency();
  int after = w.currency->primaryCurrency;
  // The bounds are the starting 100 plus the range: 100 + 750 = 850 and 100 + 2499 = 2599.
  EXPECT_GE(after, 850);
  EXPECT_LE(after, 2599);
  EXPECT_EQ(w.game.ui->gainedCurrencyText->text, std::to_string(after - 100));
  EXPECT_THAT(w.game.Events("prefs"), ElementsAre("primaryCurrency=" + std::to_string(after)));

  // Both ends of the range come up, nothing beyond them.
  int lowest = 1 << 30, highest = 0;
  // With 1750 equally likely amounts, the chance of missing a given one in 20000 draws is about 1
  // in 90000, so both ends can be demanded. The total stays near 50 million at most, far from the
  // int limit.
  for (int i = 0; i < 20000; ++i) {
    int before = w.currency->primaryCurrency;
    w.currency->GainPrimaryCurrency();
    int gained = w.currency->primaryCurrency - before;
    lowest = std::min(lowest, gained);
    highest = std::max(highest, gained);
    w.game.ClearTrace();
  }
  EXPECT_EQ(lowest, 750);
  EXPECT_EQ(highest, 2499);
}

TEST(Currency, WithoutPrimaryTextsTheCounterIsStillKept) {
  GameScene game;
  game.prefs().SetInt("primaryCurrency", 300);
  game.Start();
  // Emptied before the component exists, so neither its restore nor its later updates find a
  // primary text.
  game.ui->primaryCurrencyTextsList.clear();
  auto& currency = game.engine.scene().CreateObject("Currency").AddComponent<CurrencyManager>();
  game.Step();
  EXPECT_EQ(currency.primaryCurrency, 300);
  currency.AddCurrency(Types::Primary, 1);
  EXPECT_EQ(game.prefs().GetInt("primaryCurrency"), 301);
  for (const std::string& error : game.Events("error")) EXPECT_THAT(error, testing::Not(HasSubstr("Currency")));
}

TEST(Currency, CountersHoldAtThe32BitLimitsInsteadOfWrapping) {
  constexpr int kMost = std::numeric_limits<int>::max(), kLeast = std::numeric_limits<int>::min();
  struct Case {
    Types type;
    int stored, amount, expected;
  };
  // The first four sums leave the int range and hold at the nearer limit. The last, 2147483647 +
  // (-2147483648) = -1, fits and must come out exact.
  const Case cases[] = {
      {Types::Primary, kMost, 1, kMost},      {Types::Primary, kMost - 5, kMost, kMost},
      {Types::Secondary, kLeast, -1, kLeast}, {Types::Secondary, -10, kLeast, kLeast},
      {Types::Primary, kMost, kLeast, -1},
  };
  for (const Case& c : cases) {
    const char* key = c.type == Types::Primary ? "primaryCurrency" : "secondaryCurrency";
    Wallet w({{key, c.stored}});
    w.currency->AddCurrency(c.type, c.amount);
    EXPECT_EQ(w.game.prefs().GetInt(key), c.expected) << key << " " << c.stored << " + " << c.amount;
  }
}

}  // namespace

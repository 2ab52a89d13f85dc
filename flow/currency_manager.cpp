/*
 * Keeps two integer counters in step with the preferences and the interface texts. LoadCurrencies
 * reads them in; AddCurrency and ResetCurrency then go through SetCurrency, which sets the member,
 * shows it and stores it. The load has to come before the first change, because a change made
 * earlier would start from 0 and overwrite the saved amount.
 */
#include "flow/currency_manager.h"

#include <string>
#include <string_view>

#include "base/checked.h"
#include "base/names.h"
#include "platform/engine.h"
#include "platform/math.h"
#include "platform/prefs.h"
#include "platform/registry.h"
#include "ui/ui_manager.h"

namespace {
using names::pref::kPrimaryCurrency;
using names::pref::kSecondaryCurrency;
constexpr int kPayoutLowest = 750;   // coins, included
constexpr int kPayoutBeyond = 2500;  // coins, excluded
}  // namespace

void CurrencyManager::OnFirstFrame() { LoadCurrencies(); }

void CurrencyManager::LoadCurrencies() {
  auto& prefs = engine().Service<platform::PrefsStore>();
  primaryCurrency = prefs.GetInt(kPrimaryCurrency, 0);
  ShowPrimary();
  secondaryCurrency = prefs.GetInt(kSecondaryCurrency, 0);
  ShowSecondary();
}

// A negative amount is taken off with no floor at 0: 100 plus -300 leaves -200. At the top,
// 2147483000 plus 1000 stops at 2147483647. A type without a counter changes nothing.
void CurrencyManager::AddCurrency(CurrencyTypes currencyType, int amount) {
  // A full purse stays full and a deep debt stays deep: the stored integers have 32 bits.
  if (int* counter = Counter(currencyType)) SetCurrency(currencyType, platform::SaturatingAdd(*counter, amount));
}

void CurrencyManager::ResetCurrency(CurrencyTypes currencyType) { SetCurrency(currencyType, 0); }

// The amount drawn is shown as it is, even when a nearly full counter takes in less of it. A
// missing interface or text skips just the display; the payout is still added and stored.
void CurrencyManager::GainPrimaryCurrency() {
  int gained = engine().random().Range(kPayoutLowest, kPayoutBeyond);
  if (auto* ui = CheckedInstance<UIManager>(*this))
    if (auto* text = Checked(*this, ui->gainedCurrencyText, "UIManager.gainedCurrencyText"))
      text->text = std::to_string(gained);
  AddCurrency(CurrencyTypes::Primary, gained);
}

// AddCurrency only reads through this pointer; a write through it would skip the display and the
// store.
int* CurrencyManager::Counter(CurrencyTypes currencyType) {
  switch (currencyType) {
    case CurrencyTypes::Primary: return &primaryCurrency;
    case CurrencyTypes::Secondary: return &secondaryCurrency;
  }
  return nullptr;
}

// The member is set before the Show call, which reads it to build the text.
void CurrencyManager::SetCurrency(CurrencyTypes currencyType, int value) {
  auto& prefs = engine().Service<platform::PrefsStore>();
  switch (currencyType) {
    case CurrencyTypes::Primary:
      primaryCurrency = value;
      ShowPrimary();
      prefs.SetInt(kPrimaryCurrency, primaryCurrency);
      break;
    case CurrencyTypes::Secondary:
      secondaryCurrency = value;
      ShowSecondary();
      prefs.SetInt(kSecondaryCurrency, secondaryCurrency);
      break;
  }
}

void CurrencyManager::ShowPrimary() {
  auto* ui = CheckedInstance<UIManager>(*this);
  if (!ui) return;
  // An empty entry is passed over and the remaining texts are still written.
  for (auto& ref : ui->primaryCurrencyTextsList)
    if (auto* text = Checked(*this, ref, "UIManager.primaryCurrencyTextsList"))
      text->text = "$" + std::to_string(primaryCurrency);
}

void CurrencyManager::ShowSecondary() {
  if (auto* ui = CheckedInstance<UIManager>(*this))
    if (auto* text = Checked(*this, ui->secondaryCurrencyText, "UIManager.secondaryCurrencyText"))
      text->text = std::to_string(secondaryCurrency) + " Coins";
}

SLING_ENUM(CurrencyTypes, CurrencyManager::CurrencyTypes) {
  type.Value("Primary", CurrencyManager::CurrencyTypes::Primary)
      .Value("Secondary", CurrencyManager::CurrencyTypes::Secondary);
}

SLING_COMPONENT(CurrencyManager) {
  using C = CurrencyManager;
  type.Field("primaryCurrency", &C::primaryCurrency,
             {.meaning = "coins of the first counter, held at the 32-bit limits; restored from the preferences"})
      .Field("secondaryCurrency", &C::secondaryCurrency,
             {.meaning = "coins of the second counter, held at the 32-bit limits; restored from the preferences"})
      .Operation("LoadCurrencies", &C::LoadCurrencies)
      .Operation("AddCurrency", &C::AddCurrency)
      .Operation("ResetCurrency", &C::ResetCurrency)
      .Operation("GainPrimaryCurrency", &C::GainPrimaryCurrency);
}

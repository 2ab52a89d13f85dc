#pragma once
// The player's two coin counters: restored before the first frame, shown in the interface's
// currency texts, stored after every change.

#include <cstdint>

#include "base/singleton.h"

class CurrencyManager : public Singleton<CurrencyManager> {
 public:
  enum class CurrencyTypes : int32_t { Primary = 0, Secondary = 1 };

  int primaryCurrency = 0;
  int secondaryCurrency = 0;

  void OnFirstFrame() override;

  /// Restores both counters and shows them.
  void LoadCurrencies();
  /// Adds amount (any sign) to one counter, shows and stores it.
  void AddCurrency(CurrencyTypes currencyType, int amount);
  void ResetCurrency(CurrencyTypes currencyType);
  /// A level's payout: 750 to 2499 coins at random, shown as the gained amount.
  void GainPrimaryCurrency();

 private:
  /// The counter of that type; null for any other value.
  int* Counter(CurrencyTypes currencyType);
  void SetCurrency(CurrencyTypes currencyType, int value);
  void ShowPrimary();
  void ShowSecondary();
};

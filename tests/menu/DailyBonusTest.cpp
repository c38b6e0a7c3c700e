// The daily bonus: one day collectable once a day, the streak and its falls
// back to day 1, and the stored date's forms.
#include "MenuFixture.h"

namespace orb::test {

class DailyBonus : public MenuFixture {
 protected:
  // Collects the day on offer at now_.
  void Collect() {
    DailyBonusItem* day = ActiveDay();
    ASSERT_NE(day, nullptr);
    ASSERT_TRUE(menu_->dailyBonusPanel->activeSelf());
    const bool first = menu_->isFirstInit;
    ASSERT_TRUE(day->collectButton->Press());
    EXPECT_FALSE(menu_->dailyBonusPanel->activeSelf());
    if (first) Seconds(1.1f);  // the run's first loading display
  }
  // The menu opens again at time t: the day on offer, 0 for none.
  int OfferedAt(LocalDateTime t) {
    now_ = t;
    BackFromMatch();
    if (!menu_->dailyBonusPanel->activeSelf()) return 0;
    DailyBonusItem* day = ActiveDay();
    return day ? day->index : -1;
  }
};

TEST_F(DailyBonus, DaysAreBuiltFromThePricesAndTheFirstRunOffersDayOne) {
  BuildMenu();
  ASSERT_EQ(menu_->spawnedDailyBonusItems.size(), data_.menu.dailyBonusPrices.size());
  for (size_t i = 0; i < menu_->spawnedDailyBonusItems.size(); ++i) {
    const DailyBonusItem& d = *menu_->spawnedDailyBonusItems[i];
    EXPECT_EQ(d.gameObject().name, "Day" + std::to_string(i + 1));
    EXPECT_EQ(d.index, static_cast<int>(i + 1));
    EXPECT_EQ(d.price, data_.menu.dailyBonusPrices[i]);
    EXPECT_EQ(d.dayHeaderText->text, "Day " + std::to_string(i + 1));
    EXPECT_EQ(d.coinText->text, std::to_string(d.price));
    EXPECT_EQ(d.collectButton->gameObject().activeSelf(), i == 0);
    EXPECT_FLOAT_EQ(d.background->color.a, i == 0 ? 1.0f : 0.3f);
  }
  EXPECT_EQ(Prefs::GetInt(profile::kCurrentDayValue), 1);
  EXPECT_EQ(Prefs::GetString(profile::kLastPlayedTime), "0001-01-01 00:00:00");
  Collect();
  EXPECT_EQ(Prefs::GetInt(profile::kCoin), data_.menu.dailyBonusPrices[0]);
  EXPECT_EQ(menu_->coinText->text, std::to_string(data_.menu.dailyBonusPrices[0]));
  EXPECT_EQ(Prefs::GetInt(profile::kCurrentDayValue), 2);
  EXPECT_EQ(Prefs::GetString(profile::kLastPlayedTime), "2026-12-24 10:00:00");
}

TEST_F(DailyBonus, DayBoundariesFollowTheTimeOfTheLastCollection) {
  BuildMenu();
  Collect();  // day 1 at 10:00
  const LocalDateTime day1 = now_;
  struct Case {
    int64_t after;  // seconds after the last collection
    int offered;    // day on offer, 0 for none
  };
  // Same day, the next day's window from 24 h to under 48 h.
  const Case cases[] = {{1, 0}, {kDay - 60, 0}, {kDay - 1, 0}, {kDay, 2}, {2 * kDay - 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    EXPECT_EQ(OfferedAt(Plus(day1, c.after)), c.offered);
  }
  // Returning from a match with the bonus due keeps the main view hidden until it is collected.
  EXPECT_FALSE(MainViewShown());
  // Collecting late in the day moves the next window with it.
  now_ = Plus(day1, kDay + 12 * kHour);
  Collect();
  EXPECT_TRUE(MainViewShown());
  EXPECT_EQ(Prefs::GetInt(profile::kCurrentDayValue), 3);
  EXPECT_EQ(OfferedAt(Plus(day1, 2 * kDay + 11 * kHour)), 0);
  EXPECT_EQ(OfferedAt(Plus(day1, 2 * kDay + 12 * kHour)), 3);
  // Two days later: day 1 again.
  EXPECT_EQ(OfferedAt(Plus(day1, 4 * kDay + 12 * kHour)), 1);
  EXPECT_EQ(Prefs::GetInt(profile::kCurrentDayValue), 1);
}

TEST_F(DailyBonus, TheClockSetBackByADayOrMoreResetsTheStreak) {
  BuildMenu();
  Collect();
  const LocalDateTime t = now_;
  EXPECT_EQ(OfferedAt(Plus(t, kDay)), 2);
  Collect();
  EXPECT_EQ(OfferedAt(Plus(t, kDay - 2 * kHour)), 0);  // back within a day: nothing yet
  EXPECT_EQ(OfferedAt(Plus(t, -kHour)), 1);             // back a day or more
  EXPECT_EQ(Prefs::GetInt(profile::kCurrentDayValue), 1);
}

TEST_F(DailyBonus, AfterTheLastDayItsRewardRepeats) {
  BuildMenu();
  const int n = static_cast<int>(menu_->spawnedDailyBonusItems.size());
  for (int k = 1; k <= n; ++k) {
    if (k > 1) {
      ASSERT_EQ(OfferedAt(Plus(now_, kDay)), k);
    }
    Collect();
  }
  EXPECT_EQ(Prefs::GetInt(profile::kCurrentDayValue), n + 1);
  const int32_t before = Prefs::GetInt(profile::kCoin);
  for (int again = 0; again < 2; ++again) {
    EXPECT_EQ(OfferedAt(Plus(now_, kDay)), n);
    Collect();
  }
  EXPECT_EQ(Prefs::GetInt(profile::kCoin), before + 2 * data_.menu.dailyBonusPrices.back());
}

TEST_F(DailyBonus, AnUnreadableDateNeverPaysTwiceAndTheCultureFormStillReads) {
  BuildMenu();
  Collect();
  const int32_t coins = Prefs::GetInt(profile::kCoin);
  // A damaged value: nothing on offer now, the streak counts from now.
  Prefs::SetString(profile::kLastPlayedTime, "24/13/2026 99:00");
  EXPECT_EQ(OfferedAt(Plus(now_, kHour)), 0);
  EXPECT_EQ(Prefs::GetInt(profile::kCoin), coins);
  EXPECT_EQ(Prefs::GetInt(profile::kCurrentDayValue), 2);
  EXPECT_TRUE(LocalClock::Parse(Prefs::GetString(profile::kLastPlayedTime)).has_value());
  EXPECT_EQ(OfferedAt(Plus(now_, kDay)), 2);
  // A value in the device culture's own form (an earlier build's) still reads.
  const LocalDateTime earlier{2026, 12, 20, 9, 30, 15};
  const std::string culture = LocalClock::ToCultureText(earlier);
  ASSERT_FALSE(culture.empty());
  const auto back = LocalClock::Parse(culture);
  ASSERT_TRUE(back.has_value()) << culture;
  EXPECT_EQ(back->month, 12);
  EXPECT_EQ(back->day, 20);
  EXPECT_EQ(back->hour, 9);
}

TEST(LocalClock, TextFormsAndDayArithmetic) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"2026-12-24 10:00:00", true}, {"0001-01-01 00:00:00", true}, {"2024-02-29 23:59:59", true},
      {"2023-02-29 10:00:00", false}, {"2026-12-24 24:00:00", false}, {"2026-12-24 10:00", false},
      {"2026-12-24 10:00:00x", false}, {"", false}, {"garbage", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = LocalClock::Parse(c.text);
    EXPECT_EQ(t.has_value(), c.valid);
    if (t) {
      EXPECT_EQ(LocalClock::ToText(*t), c.text);
    }
  }
  const LocalDateTime a{2024, 2, 28, 23, 0, 0};
  EXPECT_EQ(LocalDateTime::FromSeconds(a.Seconds() + 2 * 3600), (LocalDateTime{2024, 2, 29, 1, 0, 0}));
  EXPECT_EQ(LocalDateTime::FromSeconds(LocalClock::MinValue().Seconds()), LocalClock::MinValue());
  EXPECT_EQ(LocalClock::MinValue().Seconds(), 0);
}

}  // namespace orb::test

#pragma once
// Every test starts in the program's default language, Chinese, whatever the test before it
// switched to: test programs add this listener in main(), after their application object exists.

#include "Language.h"

#include <gtest/gtest.h>

class LanguageReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { applyLanguage(false); }
};

inline void resetLanguageBeforeEachTest() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LanguageReset);
}

// The parameter database and the in-process port need a Qt application object.
#include "LanguageReset.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    resetLanguageBeforeEachTest();
    return RUN_ALL_TESTS();
}

// The main() of the test programs of the libraries: an application object, so that the
// translations can be installed, and Chinese at the start of every test.
#include "LanguageReset.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    resetLanguageBeforeEachTest();
    return RUN_ALL_TESTS();
}

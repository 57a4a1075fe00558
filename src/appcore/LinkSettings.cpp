/*
 * Maps parity and stop-bit texts to enum values and back. Texts are compared exactly, case
 * included, and every text the second pair of functions gives out reads back as the same value
 * through the first pair.
 */
#include "LinkSettings.h"

Parity parityFromText(const QString& text) {
    if (text == QLatin1String("Even parity")) return Parity::Even;
    if (text == QLatin1String("Odd parity")) return Parity::Odd;
    return Parity::None;
}

StopBits stopBitsFromText(const QString& text) {
    if (text == QLatin1String("1.5")) return StopBits::OnePointFive;
    if (text == QLatin1String("2")) return StopBits::Two;
    return StopBits::One;
}

QString parityText(Parity p) {
    switch (p) {
    case Parity::Odd:
        return QStringLiteral("Odd parity");
    case Parity::Even:
        return QStringLiteral("Even parity");
    // None leaves the switch and shares the return below, so the function still gives a text for a
    // value outside the enumerators.
    case Parity::None:
        break;
    }
    return QStringLiteral("NO check");
}

QString stopBitsText(StopBits s) {
    switch (s) {
    case StopBits::OnePointFive:
        return QStringLiteral("1.5");
    case StopBits::Two:
        return QStringLiteral("2");
    case StopBits::One:
        break;
    }
    return QStringLiteral("1");
}

#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace tabwick {

// Finds a byte string inside others, with only A-Z and a-z taken as equal
// when case is ignored, as everywhere else in the program. Candidates are
// found 16 places at a time by the needle's first and last bytes, so most
// bytes of a line are looked at once.
class ByteFinder
{
public:
    ByteFinder() = default;
    ByteFinder(QByteArray needle, bool matchCase);

    QByteArrayView needle() const { return m_needle; }
    // Where the needle begins in `haystack` at or after `from`, or -1. An
    // empty needle is found nowhere.
    qsizetype indexIn(QByteArrayView haystack, qsizetype from = 0) const;
    bool isIn(QByteArrayView haystack) const { return indexIn(haystack) >= 0; }

private:
    bool equalAt(const char *at) const;

    QByteArray m_needle;
    bool m_matchCase = true;
    // The two cases of the needle's first and last bytes (the same byte twice
    // where case counts or the byte is no letter).
    char m_first[2] {};
    char m_last[2] {};
};

} // namespace tabwick

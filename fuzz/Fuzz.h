#pragma once

#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>

// What the fuzz targets share. Before the first input the application object is made
// (offscreen, with the Japanese fonts and texts the program itself installs).

// Stops the run with a report when a property of the routine under test does not hold.
void fuzzExpect(bool holds, const char *what);

// A path named `name` in a scratch folder of the process, kept in memory where the system has
// /dev/shm: a reader under test writes and syncs its file for every input.
QString fuzzFilePath(const QString &name);

// The input as UTF-8 text; bytes that are no UTF-8 become U+FFFD.
QString fuzzText(const uint8_t *data, size_t size);

// An input whose first line holds the settings of the call as numbers between blanks and
// whose other lines are the text under test. Seeds stay readable that way.
class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size);

    // Setting i brought into [low, high]; low when the first line has fewer numbers.
    int setting(int i, int low, int high) const;
    const QString &text() const { return m_text; }

private:
    QList<qint64> m_settings;
    QString m_text;
};

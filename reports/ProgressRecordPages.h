#pragma once

#include "data/RecordReportStore.h"

#include <QStringList>

class TCustomplPrev;

// What sets the space-saving layout of the progress-record report apart from the normal one.
struct ProgressPageLayout {
    bool eco = false;
    int headRow1 = 210, headRow2 = 270; // case heading rows below 150
    int firstBlock = 310;
    int rowHeight = 60;
    int limit = 2820; // a block part that starts lower goes to the next page
    int stateLimit = 2820; // the same for the state heading
    int flowLimit = 2820;

    static ProgressPageLayout normal() { return {}; }
    static ProgressPageLayout spaceSaving() { return {true, 200, 250, 280, 50, 2840, 2820, 2880}; }
};

// The pages of the progress-record report: each case starts on a new page with its heading
// and its own page numbers, then one block per record with its texts and ticked items.
class ProgressRecordPages {
public:
    ProgressRecordPages(TCustomplPrev &prev, const ProgressPageLayout &layout, const TItemNames &itemNames);

    // Draws the cases from the current page on; every case but the first starts a new page.
    void print(const QVector<TRecordReportCase> &cases, const QVector<QVector<TProgressReportRecord>> &records);

private:
    QString itemName(int group, int item) const { return m_itemNames.value({group, item}); }
    void printPageNumber();
    void sideLines(int top, int bottom);
    void checkBreak(int &y, int limit);
    void continuePage();
    int flow(QStringList lines, int &top);
    int flowSection(const QStringList &lines, int top, int emptyHeight);
    void fitted(int x1, int x2, int y1, int y2, const QString &text);
    void greyBand(int y, const QString &title, bool centred);
    QString itemLine(int group, const QVector<int> &items) const;
    void groupBox(int &y, int group, const QString &title, const QVector<int> &items, const QString &note);
    void heading(const TRecordReportCase &base);
    int block(const TProgressReportRecord &rec, int T);

    TCustomplPrev &m_prev;
    const ProgressPageLayout m_layout;
    const TItemNames &m_itemNames;
    int m_page = 1;
};

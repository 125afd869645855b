#pragma once

#include "data/RecordReportStore.h"

class TCustomplPrev;

// The pages of the review-record report: each case starts on a new page with its heading and
// its own page numbers, its records in time order as rows that grow with their texts. Draws
// from the current page on; every case but the first starts a new page.
void PrintReviewRecordPages(TCustomplPrev &prev, const QVector<TRecordReportCase> &cases,
                            const QVector<QVector<TReviewReportRecord>> &records);

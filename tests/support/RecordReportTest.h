#pragma once

#include "tests/support/PreviewCapture.h"
#include "tests/support/WindowTestBase.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The base of the tests of the two record reports (review and progress records), whose
// windows share one base: the window opened for a case and a period, printed with its button
// into a captured preview, and what a window shows when an opener opens it.
class RecordReportTest : public WindowTestBase {
    Q_OBJECT
protected:
    // fillOpeners: the shell's FillWindowOpeners, through which the menus open the reports.
    explicit RecordReportTest(void (*fillOpeners)());

    // A shown window for case KNO (0: none); a null date keeps the one the window proposes.
    template <class Window> std::unique_ptr<Window> window(int KNO, const QDate &from = {}, const QDate &to = {})
    {
        auto frm = std::make_unique<Window>();
        frm->set_KNO(KNO);
        frm->show();
        setPeriod(*frm, from, to);
        return frm;
    }
    // Clicks the print button, answering its question with answer; the texts of the messages
    // shown meanwhile, for the test to check.
    [[nodiscard]] QStringList print(QWidget &frm, bool answer = true);
    // The previews shown in this test function.
    const QList<CapturedPreview> &previews() const { return m_capture->shown(); }

    // What the window showed on opening, read while it was modal; the window is then closed.
    struct Presets {
        bool opened = false;
        QString id;
        QString name;
        QDate from;
        QDate to;
        QString caption;
        bool focusOnFrom = false; // the period's first date has the focus
    };
    static Presets presetsOnOpening(const std::function<void()> &open);

protected slots:
    void init();
    void cleanup();

private:
    static void setPeriod(QWidget &frm, const QDate &from, const QDate &to);

    std::unique_ptr<PreviewCapture> m_capture;
};

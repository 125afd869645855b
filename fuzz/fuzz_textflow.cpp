// Flowing lines of any text into rows of any width, height and alignment with the fonts
// of the documents: it ends, no character is lost or doubled (only blanks at a break go),
// every row has one advance per character, and what does not fit stays for the next page.

#include "fuzz/Fuzz.h"

#include "components/print/PageCanvas.h"
#include "components/print/TextFlow.h"

#include <array>
#include <memory>

namespace {

const std::array<QString, 4> kFaces{QStringLiteral("ＭＳ 明朝"), QStringLiteral("ＭＳ Ｐ明朝"),
                                    QStringLiteral("ＭＳ ゴシック"), QStringLiteral("ＭＳ Ｐゴシック")};

// A page that measures with the real font's reference widths and keeps the rows drawn.
class CollectingCanvas : public FlowCanvas {
public:
    CollectingCanvas(const ReferenceMetrics &metrics, int height, int resolution)
        : m_metrics(metrics), m_height(height), m_resolution(resolution)
    { }
    const ReferenceMetrics &referenceMetrics() const override { return m_metrics; }
    int fontHeight() const override { return m_height; }
    int resolution() const override { return m_resolution; }
    int textWidth(const QString &text) const override
    {
        double w = 0;
        for (qsizetype i = 0; i < text.size(); i += startsSurrogatePair(text, i) ? 2 : 1)
            w += m_metrics.charWidth(QStringView(text).mid(i, startsSurrogatePair(text, i) ? 2 : 1));
        return qRound(w * std::abs(m_height) / ReferenceMetrics::ReferenceHeight);
    }
    void drawRow(int, int, const QString &text, const TDXArray &dx) override
    {
        fuzzExpect(!text.isEmpty(), "a row drawn holds text");
        fuzzExpect(dx.size() == text.size(), "a row has one advance per character");
        drawn += text;
    }

    QString drawn;

private:
    const ReferenceMetrics &m_metrics;
    int m_height;
    int m_resolution;
};

const ReferenceMetrics &metricsOf(int face)
{
    static std::array<std::unique_ptr<FontReferenceMetrics>, kFaces.size()> metrics;
    if (!metrics[face]) {
        PageFont font;
        font.name = kFaces[face];
        metrics[face] = std::make_unique<FontReferenceMetrics>(TplCanvas::qtFont(font));
    }
    return *metrics[face];
}

QString withoutBlanks(QString text)
{
    text.removeIf([](QChar c) { return IsSpaceChar(c); });
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Settings: format options, kinsoku count, left and right edge, top and bottom edge, row
    // height, font height (negative: character height), resolution, font face; then the lines.
    const FuzzInput input(data, size);
    const TFormatOptions options = TFormatOptions::fromInt(input.setting(0, 0, 31));
    const int kinsoku = input.setting(1, 0, 4);
    const int xl = input.setting(2, -2000, 6000), xr = input.setting(3, -2000, 6000);
    const int yt = input.setting(4, 0, 3000), yb = input.setting(5, 0, 3000);
    const int rowH = input.setting(6, 1, 300);
    const int height = input.setting(7, -300, 300);
    const int resolution = input.setting(8, 72, 1200);
    CollectingCanvas canvas(metricsOf(input.setting(9, 0, int(kFaces.size()) - 1)), height, resolution);

    const QStringList lines = input.text().split(u'\n');
    QStringList rest = lines;
    const int next = FlowStringList(rest, options, xl, xr, yt, yb, rowH, kinsoku, canvas);
    fuzzExpect(next >= yt, "the next row starts below the first");
    fuzzExpect(rest.size() <= lines.size(), "no line is added");
    fuzzExpect(withoutBlanks(canvas.drawn + rest.join(QString())) == withoutBlanks(lines.join(QString())),
               "every character is drawn or left, once");
    return 0;
}

// pg_restore's text output of a backup's rows, handed over in pieces of any size: every row
// has its table's columns and no value holds NUL; a refusal is in the program's own words,
// naming a table and a row but no value; the bytes held of an unended line stay within the
// longest line.

#include "fuzz/Fuzz.h"

#include "masters/RestoreArchive.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte: the size of the pieces, as a pipe may hand them over.
    const qsizetype piece = data[0] + 1;
    const QByteArray text(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    TCopyStream stream({QStringLiteral("M_ITEM"), QStringLiteral("M_SYSTEM")});
    qsizetype columns = -1; // of the table whose rows are read, -1 outside a table
    stream.onBegin = [&](const QString &, const QStringList &names) { columns = names.size(); };
    stream.onRow = [&](const QVariantList &values) {
        fuzzExpect(values.size() == columns, "a row has its table's columns");
        for (const QVariant &value : values)
            fuzzExpect(!value.toString().contains(QChar(0)), "no value holds NUL");
    };
    stream.onEnd = [&] { columns = -1; };
    try {
        for (qsizetype at = 0; at < text.size(); at += piece) {
            stream.feed(text.mid(at, piece));
            fuzzExpect(stream.pendingBytes() <= TCopyStream::kMaxLineBytes, "an unended line stays bounded");
        }
        stream.finish();
    } catch (const RestoreRefused &e) {
        static const QRegularExpression ownWords(QStringLiteral(
            "^バックアップファイルが正しくありません（(?:"
            "テーブル「(?:M_ITEM|M_SYSTEM)」の(?:データの(?:\\d+行目|前の行)(?:が1MBを超えています|の列数が違います"
            "|に保存できない文字（NUL）があります|に読めない文字があります)"
            "|データの形式が違います|データが途中で終わっています)"
            "|最後のテーブルのデータの後の行(?:が1MBを超えています|の形式が違います)"
            "|文字コード [A-Z0-9_]+ は読めません)）。$"));
        fuzzExpect(ownWords.match(e.text()).hasMatch(), "a refusal is in the program's own words");
    }
    return 0;
}

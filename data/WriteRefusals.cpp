#include "data/WriteRefusals.h"

#include "platform/core/DbError.h"

namespace {

// Given once at program start, before any store runs; read from any thread after that.
std::function<QString(TWriteRefusal)> &Words()
{
    static std::function<QString(TWriteRefusal)> words;
    return words;
}

} // namespace

void SetWriteRefusalWords(std::function<QString(TWriteRefusal)> words)
{
    Words() = std::move(words);
}

void RefuseWrite(TWriteRefusal reason)
{
    const auto &words = Words();
    throw WriteRefused(words ? words(reason) : QStringLiteral("write refused (%1)").arg(static_cast<int>(reason)));
}

void RefuseWrite(const QString &text)
{
    throw WriteRefused(text);
}

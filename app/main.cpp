#include "KovoApplication.h"

#include <QLabel>

int main(int argc, char *argv[])
{
    KovoApplication app(argc, argv);
    app.installJapaneseEnvironment();
    QLabel window(QStringLiteral("身体拘束管理支援「Kovo」"));
    window.setWindowTitle(QStringLiteral("身体拘束管理支援「Kovo」"));
    window.setAlignment(Qt::AlignCenter);
    window.resize(480, 160);
    window.show();
    return app.exec();
}

// The help panel's content: string 167, exactly one picture of bitmap 140,
// string 168, in each language; and the bitmap itself.
#include "apps/gimbal-tool/help_panel.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QtTest>

#include "apps/gimbal-tool/res/help_picture.h"
#include "core/res/string_table.h"

using gimbal::Language;
Q_DECLARE_METATYPE(gimbal::Language)

namespace {

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The panel as a sequence of pieces: text runs and "<image NAME>".
QStringList Pieces(const QTextDocument& document) {
    QStringList pieces;
    QString run;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin()) run += QLatin1Char('\n');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat()) {
                if (!run.isEmpty()) pieces << run;
                run.clear();
                pieces << QStringLiteral("<image %1>")
                              .arg(fragment.charFormat().toImageFormat().name());
            } else {
                run += fragment.text();
            }
        }
    }
    if (!run.isEmpty()) pieces << run;
    return pieces;
}

}  // namespace

class HelpPanelTest : public QObject {
    Q_OBJECT

  private slots:
    void bitmapIsTheDocumentedPicture() {
        const QImage bitmap = gimbal::gui::HelpBitmap();
        QCOMPARE(bitmap.size(),
                 QSize(gimbal::gui::kHelpPictureWidth, gimbal::gui::kHelpPictureHeight));
        QCOMPARE(bitmap.size(), QSize(307, 212));
        QVERIFY(!bitmap.hasAlphaChannel());
        QVERIFY(!bitmap.allGray());
    }

    void panelHoldsStepsPictureStep7_data() {
        QTest::addColumn<Language>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("step7");
        QTest::newRow("English") << Language::English
                                 << QStringLiteral("Calibration of the joystick")
                                 << QStringLiteral("7.Finally click the \"Save\" button");
        QTest::newRow("Chinese") << Language::Chinese << QStringLiteral("摇杆校准步骤：")
                                 << QStringLiteral("7、点击“保存”");
    }
    void panelHoldsStepsPictureStep7() {
        QFETCH(Language, language);
        QFETCH(QString, title);
        QFETCH(QString, step7);
        QTextEdit panel;
        // Written twice, as a language switch rewrites it: no second picture.
        gimbal::gui::WriteHelpText(
            &panel, language == Language::English ? Language::Chinese : Language::English);
        gimbal::gui::WriteHelpText(&panel, language);
        QVERIFY(panel.isReadOnly());

        const QStringList pieces = Pieces(*panel.document());
        QCOMPARE(pieces.size(), 3);
        QCOMPARE(pieces[0], Utf8(gimbal::LoadString(167, language)));
        QVERIFY(pieces[1].startsWith(QStringLiteral("<image ")));
        QCOMPARE(pieces[2], Utf8(gimbal::LoadString(168, language)));

        QVERIFY(pieces[0].startsWith(title + QLatin1Char('\n')));
        qsizetype at = 0;
        for (int step = 1; step <= 6; ++step) {
            const qsizetype found = pieces[0].indexOf(QStringLiteral("\n%1").arg(step), at);
            QVERIFY2(found > at, qPrintable(QStringLiteral("step %1").arg(step)));
            at = found;
        }
        QVERIFY(pieces[2].startsWith(QLatin1Char('\n') + step7));

        // The picture the panel shows is bitmap 140 at its own size.
        const QString name = pieces[1].mid(7, pieces[1].size() - 8);
        const QVariant resource =
            panel.document()->resource(QTextDocument::ImageResource, QUrl(name));
        QCOMPARE(resource.value<QImage>().size(), QSize(307, 212));
    }
};

QTEST_MAIN(HelpPanelTest)
#include "help_panel_test.moc"

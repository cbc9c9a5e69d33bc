// The help panel's content: StringId::joystick_help, exactly one picture of
// layout::kHelpBitmap, StringId::joystick_help_save, in each language,
// written on its own and as the window fills it; and the bitmap itself.
#include "apps/gimbal-tool/help_panel.h"

#include <memory>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QtTest>

#include "apps/gimbal-tool/main_window.h"
#include "apps/gimbal-tool/res/help_picture.h"
#include "core/res/string_table.h"
#include "tests/gui/fake_presenter.h"
#include "tests/support/presenter_bench.h"

using gimbal::Language;
// QTest stores the values of a data column in QVariants, so addColumn<Language>() and QFETCH need
// the enum known as a meta type. The macro specialises a Qt template and has to stand outside
// every namespace.
Q_DECLARE_METATYPE(gimbal::Language)

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The panel as a sequence of pieces: text runs and "<image NAME>".
QStringList Pieces(const QTextDocument& document) {
    // Text is gathered in `run` across fragments and blocks, and becomes a piece only when a
    // picture or the end of the document is met. A block "a", a block with the picture and a block
    // "b" give "a\n", "<image NAME>", "\nb".
    QStringList pieces;
    QString run;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A block does not carry its own line break, so one is put before every block but the
        // first. Text in the block after the picture therefore starts with a line break, which the
        // check of step 7 counts on.
        if (block != document.begin()) run += QLatin1Char('\n');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat()) {
                // An empty run is left out, so a document that starts with a picture has that
                // picture as its first piece.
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

// The main window on an in-memory port, for the panel it fills.
struct Window {
    // The window gets the address of `presenter` and works on `ports`, so both are declared before
    // `dlg`: they exist when it is built and are still there when it is destroyed.
    Window() {
        gimbal::gui::MainWindowSetup setup;
        setup.port = std::make_unique<gimbal::testing::FakePort>([] {});
        setup.presenter = &presenter;
        dlg = std::make_unique<gimbal::gui::CZevraFirewareupdateDlg>(ports, std::move(setup));
    }
    gimbal::testing::StaticPorts ports;
    gimbal::testing::FakePresenter presenter;
    std::unique_ptr<gimbal::gui::CZevraFirewareupdateDlg> dlg;
};

}  // namespace

class HelpPanelTest : public QObject {
    Q_OBJECT

  private slots:
    void bitmapIsTheDocumentedPicture() {
        const QImage bitmap = gimbal::gui::HelpBitmap();
        // The first comparison ties the bitmap to the header's constants, the second to fixed
        // numbers, so changing the bitmap and the constants together still fails.
        QCOMPARE(bitmap.size(),
                 QSize(gimbal::gui::kHelpPictureWidth, gimbal::gui::kHelpPictureHeight));
        QCOMPARE(bitmap.size(), QSize(307, 212));
        QVERIFY(!bitmap.hasAlphaChannel());
        QVERIFY(!bitmap.allGray());
    }

    // Four rows: each of the two languages, once on a bare text box and once through the main
    // window.
    void panelHoldsStepsPictureStep7_data() {
        QTest::addColumn<bool>("window");
        QTest::addColumn<Language>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("step7");
        for (const bool window : {false, true}) {
            const char* where = window ? "window" : "panel";
            QTest::addRow("%s, English", where)
                << window << Language::English << QStringLiteral("Calibration of the joystick")
                << QStringLiteral("7.Finally click the \"Save\" button");
            QTest::addRow("%s, Chinese", where)
                << window << Language::Chinese << QStringLiteral("摇杆校准步骤：")
                << QStringLiteral("7、点击“保存”");
        }
    }
    void panelHoldsStepsPictureStep7() {
        QFETCH(bool, window);
        QFETCH(Language, language);
        QFETCH(QString, title);
        QFETCH(QString, step7);
        const Language other =
            language == Language::English ? Language::Chinese : Language::English;
        // Written twice, as a language switch rewrites it: no second picture.
        QTextEdit own_panel;
        // Declared outside the branch because `panel` points into this window until the end of the
        // test.
        std::unique_ptr<Window> shown;
        QTextEdit* panel = &own_panel;
        if (window) {
            shown = std::make_unique<Window>();
            panel = shown->dlg->helpPanel();
            const auto id = [](Language l) {
                return l == Language::English ? gimbal::LANG_ENGLISH : gimbal::LANG_CHINESE;
            };
            // Going through the other language first makes the second call a real switch,
            // whichever language the window started in.
            shown->dlg->SetLanguage(id(other));
            shown->dlg->SetLanguage(id(language));
        } else {
            gimbal::gui::WriteHelpText(panel, other);
            gimbal::gui::WriteHelpText(panel, language);
        }
        QVERIFY(panel->isReadOnly());

        // Text or a picture left over from the first write would give more than three pieces or a
        // first piece that differs from the string table.
        const QStringList pieces = Pieces(*panel->document());
        QCOMPARE(pieces.size(), 3);
        QCOMPARE(pieces[0], Utf8(gimbal::LoadString(gimbal::StringId::joystick_help, language)));
        QVERIFY(pieces[1].startsWith(QStringLiteral("<image ")));
        QCOMPARE(pieces[2],
                 Utf8(gimbal::LoadString(gimbal::StringId::joystick_help_save, language)));

        QVERIFY(pieces[0].startsWith(title + QLatin1Char('\n')));
        // Each search starts at the previous step's line break, so the steps must come in order. A
        // missing step gives -1, which fails `found > at` as well; step 1 must lie past 0, behind
        // the title.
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
            panel->document()->resource(QTextDocument::ImageResource, QUrl(name));
        // A name the document cannot resolve gives a null image of size 0 x 0 and fails here.
        QCOMPARE(resource.value<QImage>().size(), QSize(307, 212));
    }
};

QTEST_MAIN(HelpPanelTest)
#include "help_panel_test.moc"

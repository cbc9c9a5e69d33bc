/*
 * Fills the help panel with text, an embedded picture and more text, as one document.
 * WriteHelpText fetches the picture through HelpBitmap, which registers the resource before its
 * first load.
 */
#include "apps/gimbal-tool/help_panel.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QUrl>

#include "apps/gimbal-tool/qt_text.h"

// The picture lives in a static library; its resource needs registering by
// hand there. Outside any namespace, as the macro requires.
static void RegisterHelpPictureResource() {
    Q_INIT_RESOURCE(help_picture);
}

namespace gimbal::gui {
QImage HelpBitmap() {
    // The static's initialiser runs once, on the first call, and the comma expression gives it a
    // value to hold.
    static const bool registered = (RegisterHelpPictureResource(), true);
    (void)registered;
    return QImage(QStringLiteral(":/gimbal-tool/help_picture.png"));
}

void WriteHelpText(QTextEdit* panel, Language language) {
    panel->setReadOnly(true);
    panel->setPlainText(Utf8(LoadString(StringId::joystick_help, language)));

    QTextDocument* document = panel->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    const QImage picture = HelpBitmap();
    if (!picture.isNull()) {
        const QUrl name(QStringLiteral("gimbal-tool:bitmap/140"));
        // The image format below refers to the picture by name alone, so the document must hold it
        // under the same name.
        document->addResource(QTextDocument::ImageResource, name, picture);
        QTextImageFormat format;
        format.setName(name.toString());
        format.setWidth(picture.width());
        format.setHeight(picture.height());
        cursor.insertImage(format);
    }
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(Utf8(LoadString(StringId::joystick_help_save, language)));
    // Brings the view back to the first step.
    panel->moveCursor(QTextCursor::Start);
}

}  // namespace gimbal::gui

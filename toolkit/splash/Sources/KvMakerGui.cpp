// The maker's splash page and about box, in Qt: the library is loaded into a
// Qt program that runs its event loop.
#include "KvMakerGui.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <type_traits>

namespace {

// KV_VERSION is joined by string-literal concatenation, so it must be defined as a string literal
// when this file is compiled; the text is rich text read as Latin-1.
constexpr const char* MAKER_TEXT =
    "<h2>Tessary</h2><p>Acquisition toolkit for network cameras</p>"
    "<p>Version " KV_VERSION "</p>";

}  // namespace

extern "C" __attribute__((visibility("default"))) void ShowSplashPage(int seconds) {
    // Without a QApplication there is no event loop to fire the timer, and a time of zero or less
    // shows nothing.
    if (!qApp || seconds <= 0) {
        return;
    }
    auto* splash = new QLabel(QString::fromLatin1(MAKER_TEXT));
    splash->setObjectName(QStringLiteral("KvMakerSplashPage"));
    splash->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The timer's close then deletes the heap label, so it needs no other owner.
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->setAlignment(Qt::AlignCenter);
    splash->setMargin(32);
    splash->setFrameStyle(QFrame::Box);
    splash->show();
    // The label is the timer's context object, so the close is dropped if the label is already
    // gone; seconds * 1000 gives the delay in milliseconds.
    QTimer::singleShot(seconds * 1000, splash, &QWidget::close);
}

extern "C" __attribute__((visibility("default"))) void ShowAboutBox(void* window) {
    // The dialog lives on the stack: exec runs a local event loop until OK, and the dialog and its
    // child widgets are destroyed on return. A null window makes it a top-level dialog.
    QDialog about(static_cast<QWidget*>(window));
    about.setObjectName(QStringLiteral("KvMakerAboutBox"));
    about.setWindowTitle(QStringLiteral("About the Tessary toolkit"));
    auto* layout = new QVBoxLayout(&about);
    layout->addWidget(new QLabel(QString::fromLatin1(MAKER_TEXT), &about));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ctl1"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    layout->addWidget(buttons);
    about.exec();
}

// Keeps the exported signatures identical to the function types that callers cast their dlsym
// results to.
static_assert(std::is_same_v<decltype(ShowSplashPage), KvShowSplashPageFunction>);
static_assert(std::is_same_v<decltype(ShowAboutBox), KvShowAboutBoxFunction>);

#include "drop_zone.h"

#include "accessible_button.h"
#include "decoding/file_name_bytes.h"
#include "decoding/image_formats.h"
#include "decoding/open_image.h"
#include "extract_colors.h"
#include "pasted_image.h"
#include "picture/source_image.h"
#include "preview_window.h"
#include "window_placement.h"

#include <QAction>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr QSize drop_zone_size(200, 200);
constexpr int label_spacing = 8;
constexpr int focus_frame_width = 2;
constexpr int focus_frame_radius = 6;
// A palette window found this far from where it was put has been moved by the user; closer, it
// is the rounding of its frame at a fractional scale factor.
constexpr int moved_threshold = 2;

// A local file's path, its bytes as the URL carries them: a name that isn't UTF-8 still opens its
// file, where QUrl::toLocalFile() would put U+FFFD in place of its bytes. A file on another host
// (a Windows share) keeps Qt's form.
QString local_path_of(const QUrl &url)
{
    if (!url.isLocalFile() || !url.host().isEmpty())
        return url.toLocalFile();
    return text_of_bytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

bool is_accepted_image(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    return has_image_extension(local_path_of(url));
}

// The drag's or the clipboard's URLs, none where it carries none. A drag can offer a URL list
// and yet give no URL from it: at the drop, its source may have gone away.
QList<QUrl> urls_of(const QMimeData *mime_data)
{
    return mime_data && mime_data->hasUrls() ? mime_data->urls() : QList<QUrl>();
}

// The first URL, whichever URL made the drag acceptable; a remote one gives an empty path.
QString first_path(const QList<QUrl> &urls)
{
    return local_path_of(urls.constFirst());
}

// Both letter cases: a desktop's own dialog may match names as the file system does, and
// cameras write .JPG. The dialog shows the filter by its name alone (HideNameFilterDetails).
// "PNG, JPEG, GIF, BMP or WebP", as the formats are offered.
QString format_names()
{
    QStringList titles;
    for (const ImageFormat &format : image_formats)
        titles << format.title;
    const QString last = titles.takeLast();
    return QStringLiteral("%1 or %2").arg(titles.join(QStringLiteral(", ")), last);
}

QString image_file_filter()
{
    QStringList patterns;
    for (const QString &extension : image_extensions()) {
        const QString pattern = QStringLiteral("*%1").arg(extension);
        patterns << pattern << pattern.toUpper();
    }
    return QStringLiteral("%1 images (%2)").arg(format_names(), patterns.join(u' '));
}

QString ask_for_image_file(QWidget *parent)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Open Image"), QString(),
                                        image_file_filter(), nullptr,
                                        QFileDialog::HideNameFilterDetails);
}

// A push button for screen readers, whose labels are its picture; their Press opens the chooser
// once their call has returned, not inside it, where the dialog would hold their reply up.
QAccessibleInterface *accessible_drop_zone(const QString &class_name, QObject *object)
{
    if (class_name != QLatin1String(DropZone::staticMetaObject.className()))
        return nullptr;
    auto *zone = static_cast<DropZone *>(object);
    return new AccessibleButton(zone,
                                [zone] { QTimer::singleShot(0, zone, &DropZone::choose_file); });
}

// The keys that press a button.
bool is_press_key(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

QString key_name(QKeySequence::StandardKey key)
{
    return QKeySequence(key).toString(QKeySequence::NativeText);
}

QAction *key_action(QKeySequence::StandardKey key, QWidget *parent)
{
    auto *action = new QAction(parent);
    action->setShortcut(key);
    parent->addAction(action);
    return action;
}

QLabel *centred_label(const QString &text, const QString &style_sheet, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(style_sheet);
    return label;
}

// The frame that the window manager draws around a window, taken from a window that has one.
QMargins frame_margins(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect inside = window->geometry();
    return { inside.left() - frame.left(), inside.top() - frame.top(),
             frame.right() - inside.right(), frame.bottom() - inside.bottom() };
}

// The tool only reads the file: taking the drop as a copy keeps a source that offers to move
// the file from deleting it afterwards.
void accept_as_copy(QDropEvent *event)
{
    if (event->possibleActions().testFlag(Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

// The screen's available area in the logical pixels that lie wholly on it. At a fractional
// scale factor the last row and column fall partly past its edge, and a frame's width, rounded
// to logical pixels, may be short by as much: that row and column are left free.
QRect whole_pixels(const QScreen &screen)
{
    const qreal ratio = screen.devicePixelRatio();
    const QRect available = screen.availableGeometry();
    return ratio == std::floor(ratio) ? available : available.adjusted(0, 0, -1, -1);
}

// Wayland's own protocol gives a client no say in where its windows go, and tells it neither
// where they are nor where the user moved them: what Qt reports there is made up.
bool compositor_places_windows()
{
    return QGuiApplication::platformName().startsWith(u"wayland");
}

void report_failure(const char *description)
{
    QTextStream(stdout) << "Error loading image: " << QString::fromUtf8(description) << Qt::endl;
}

} // namespace

DropZone::DropZone(QWidget *parent)
    : QFrame(parent),
      paste_action(key_action(QKeySequence::Paste, this)),
      file_chooser(ask_for_image_file),
      plus_label(centred_label(
              QStringLiteral("+"),
              QStringLiteral(
                      "QLabel { font-size: 48px; font-weight: light; color: palette(text); }"),
              this))
{
    // Installing it again is a no-op; here, so that every drop zone has it.
    QAccessible::installFactory(accessible_drop_zone);
    setFixedSize(drop_zone_size);
    setAcceptDrops(true);
    // Reached with the keyboard as a button is; the window's one control has the focus as it
    // opens.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Drop an image file"));
    setAccessibleDescription(
            QStringLiteral("Drop a %1 image here to get its ten dominant colours, or click to"
                           " choose one (%2); %3 pastes a copied image")
                    .arg(format_names(), key_name(QKeySequence::Open),
                         key_name(QKeySequence::Paste)));
    connect(paste_action, &QAction::triggered, this, &DropZone::paste);
    connect(key_action(QKeySequence::Open, this), &QAction::triggered, this,
            &DropZone::choose_file);
    // By class, and its labels as its direct children: the rules reach no dialog opened over it.
    // With the focus, a frame in the highlight colour, which the labels keep their places in.
    setStyleSheet(QStringLiteral("DropZone { background-color: transparent; border: none; }"
                                 " DropZone > QLabel { color: palette(text); font-size: 14px; }"
                                 " DropZone:focus { border: %1px solid palette(highlight);"
                                 " border-radius: %2px; }")
                          .arg(focus_frame_width)
                          .arg(focus_frame_radius));

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(label_spacing);
    layout->addStretch();
    layout->addWidget(plus_label);
    layout->addWidget(centred_label(
            QStringLiteral("Drop Image"),
            QStringLiteral("QLabel { font-size: 14px; color: palette(text); }"), this));
    layout->addStretch();
}

DropZone::~DropZone() = default;

void DropZone::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<QUrl> urls = urls_of(event->mimeData());
    if (std::any_of(urls.begin(), urls.end(), is_accepted_image))
        accept_as_copy(event);
    else
        event->ignore();
}

void DropZone::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        accept_as_copy(event);
}

void DropZone::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = urls_of(event->mimeData());
    if (urls.isEmpty())
        return;
    if (open_file(first_path(urls)))
        accept_as_copy(event);
    else
        event->ignore();
}

void DropZone::keyPressEvent(QKeyEvent *event)
{
    if (is_press_key(event->key()) && !event->isAutoRepeat())
        choose_file();
    else
        QFrame::keyPressEvent(event);
}

void DropZone::mouseReleaseEvent(QMouseEvent *event)
{
    // A click: the press went to the drop zone too, and the release is still over it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        choose_file();
    else
        QFrame::mouseReleaseEvent(event);
}

bool DropZone::open_file(const QString &path)
{
    return show_palette([&] { return open_image(path); },
                        readable_text(QFileInfo(path).fileName()));
}

bool DropZone::paste()
{
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    // Copied files are taken as a drag of them would be: the first, if any of them is an image.
    const QList<QUrl> urls = urls_of(copied);
    if (std::any_of(urls.begin(), urls.end(), is_accepted_image))
        return open_file(first_path(urls));
    return show_palette([copied] { return pasted_image(copied); }, PictureName::pasted_image());
}

void DropZone::choose_file()
{
    const QString path = file_chooser(this);
    if (!path.isEmpty())
        open_file(path);
}

bool DropZone::show_palette(const std::function<SourceImage()> &open_picture,
                            const PictureName &picture_name)
{
    try {
        process_image(open_picture(), picture_name);
        return true;
    } catch (const std::exception &error) {
        report_failure(error.what());
        return false;
    }
}

void DropZone::process_image(const SourceImage &image, const PictureName &picture_name)
{
    // Closed before the extraction starts, so that a failure leaves no palette window open.
    close_preview_window();
    // The palette's swatches, each with its share of the picture.
    const PaletteExtraction extraction = extract_palette(image);
    preview_window = std::make_unique<PreviewWindow>(image, extraction.palette, picture_name,
                                                     extraction.swatch_map);
    preview_window->addAction(paste_action);
    open_beside_drop_window();
    preview_window->show();
    // The keys reach the palette at once, and its focused swatch shows its ring.
    preview_window->activateWindow();
}

void DropZone::close_preview_window()
{
    if (!preview_window)
        return;
    if (!compositor_places_windows())
        remember_where_the_user_moved_it();
    preview_window->close();
}

// Placed by the tool where the platform lets it. Where the compositor places windows, it is the
// drop window's child instead, which compositors keep above it.
void DropZone::open_beside_drop_window()
{
    if (compositor_places_windows()) {
        preview_window->winId();
        preview_window->windowHandle()->setTransientParent(window()->windowHandle());
        return;
    }
    place_preview_window();
    // Watched until it is first shown, when it has a frame of its own.
    preview_window->winId();
    preview_window->windowHandle()->installEventFilter(this);
}

// Beside the drop window, where it doesn't cover the drop zone. Not yet shown, the palette
// window has no frame: it gets one like the drop window's, as far as can be known.
void DropZone::place_preview_window()
{
    const QMargins frame = frame_margins(window());
    const QSize size = preview_window->size();
    placed_at = palette_window_position_for(size.grownBy(frame));
    // Placed by its inside, as Qt places windows unless told otherwise: a window placed by its
    // frame keeps that gravity, and a later move asked of the window manager moves the frame.
    preview_window->setGeometry(QRect(placed_at + QPoint(frame.left(), frame.top()), size));
}

// Placed again by the frame that the window manager has given it, which need not be the drop
// window's: a window that can be resized may have a grip along its foot.
void DropZone::place_preview_window_by_its_frame()
{
    const QWindow *shown = preview_window->windowHandle();
    const QPoint better = palette_window_position_for(shown->frameGeometry().size());
    if (better == shown->frameGeometry().topLeft())
        return;
    placed_at = better;
    const QMargins frame = shown->frameMargins();
    preview_window->setGeometry(
            QRect(better + QPoint(frame.left(), frame.top()), preview_window->size()));
}

QPoint DropZone::palette_window_position_for(QSize frame) const
{
    const QWidget *drop_window = window();
    return palette_window_position(drop_window->frameGeometry(), plus_on_screen(), frame,
                                   whole_pixels(*drop_window->screen()), moved_to);
}

// Where the "+" is drawn, on the screen.
QRect DropZone::plus_on_screen() const
{
    const QSize glyph = plus_label->fontMetrics().size(Qt::TextSingleLine, plus_label->text());
    const QRect drawn = QStyle::alignedRect(layoutDirection(), plus_label->alignment(), glyph,
                                            plus_label->contentsRect());
    return { plus_label->mapToGlobal(drawn.topLeft()), drawn.size() };
}

bool DropZone::eventFilter(QObject *watched, QEvent *event)
{
    QWindow *shown = preview_window ? preview_window->windowHandle() : nullptr;
    if (watched == shown && event->type() == QEvent::Expose && shown->isExposed()) {
        shown->removeEventFilter(this);
        place_preview_window_by_its_frame();
    }
    return QFrame::eventFilter(watched, event);
}

void DropZone::remember_where_the_user_moved_it()
{
    const QPoint now = preview_window->pos();
    if ((now - placed_at).manhattanLength() > moved_threshold)
        moved_to = now;
}

#include "preview_window.h"

#include "color_button.h"
#include "palette_files.h"
#include "palette_text.h"
#include "place_highlighter.h"
#include "swatch_layout.h"
#include "picture/source_image.h"

#include <QAccessibleWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

constexpr int max_preview_side = 300;
constexpr int window_margin = 16;
constexpr int layout_spacing = 8;
constexpr int preview_gap = 4;

// The image fitted within 300 px on its longer side, never enlarged; the shorter side is
// truncated, so 500 x 700 gives 214 x 300.
QSize preview_size(QSize image_size)
{
    const int width = image_size.width();
    const int height = image_size.height();
    const double aspect_ratio = double(width) / height;
    if (width > height) {
        const int new_width = std::min(width, max_preview_side);
        return { new_width, int(new_width / aspect_ratio) };
    }
    const int new_height = std::min(height, max_preview_side);
    return { int(new_height * aspect_ratio), new_height };
}

// Made at the screen's pixel ratio: on a high-density screen the picture shows its own detail
// instead of an enlarged low-resolution pixmap, while its logical size stays the preview size.
// Transparent parts stay transparent and show the window behind them.
QPixmap sharp_pixmap(const QImage &pixels, QSize size, qreal pixel_ratio)
{
    const QSize device_size = (QSizeF(size) * pixel_ratio).toSize();
    QPixmap pixmap = QPixmap::fromImage(
            pixels.scaled(device_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(pixel_ratio);
    return pixmap;
}

// Qt shows a plain QWidget to screen readers as a part of a window (a "filler"); this one is a
// window of its own, like the drop window, named by its title.
QAccessibleInterface *accessible_window(const QString &class_name, QObject *object)
{
    if (class_name == QLatin1String(PreviewWindow::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

// The step in the grid, as (column, row), that an arrow key asks for.
std::optional<QPoint> grid_step(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return QPoint(-1, 0);
    case Qt::Key_Right:
        return QPoint(1, 0);
    case Qt::Key_Up:
        return QPoint(0, -1);
    case Qt::Key_Down:
        return QPoint(0, 1);
    default:
        return std::nullopt;
    }
}

// The palette in words, for a screen reader's first look at the window: "brown, dark brown, ...".
QString color_names(const Palette &palette)
{
    QStringList names;
    for (const Swatch &swatch : palette)
        names << everyday_name(swatch.color);
    return names.join(QStringLiteral(", "));
}

} // namespace

PreviewWindow::PreviewWindow(const SourceImage &image, const Palette &palette,
                             const PictureName &picture_name, const QImage &swatch_map)
{
    // Installing it again is a no-op; here, so that every palette window has it.
    QAccessible::installFactory(accessible_window);
    setWindowTitle(QStringLiteral("Color Palette"));
    setAccessibleDescription(QStringLiteral("Dominant colours of %1, the most common first: %2")
                                     .arg(picture_name.in_sentence(), color_names(palette)));
    setStyleSheet(
            QStringLiteral("QWidget { background-color: palette(window); color: palette(text); }"));

    auto *layout = new QVBoxLayout;
    layout->setSpacing(layout_spacing);
    layout->setContentsMargins(window_margin, window_margin, window_margin, window_margin);
    // A larger window keeps the picture and the swatches together in its middle.
    layout->setAlignment(Qt::AlignCenter);
    QLabel *preview = make_preview(image, picture_name);
    layout->addWidget(preview);
    layout->addSpacing(preview_gap);
    swatch_grid = make_swatches(palette);
    layout->addLayout(swatch_grid);
    setLayout(layout);
    show_places_in(preview, swatch_map);
    make_copy_menu(palette, picture_name);
    add_menu_keys();

    adjustSize();
    setWindowFlags(Qt::WindowStaysOnTopHint);
}

void PreviewWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Close))
        close();
    else if (!move_focus_within_grid(event->key()))
        QWidget::keyPressEvent(event);
}

// Moves the focus to the swatch beside, above or below the focused one; at the grid's edge it
// stays. Returns whether the key was an arrow key.
bool PreviewWindow::move_focus_within_grid(int key)
{
    const std::optional<QPoint> step = grid_step(key);
    if (!step)
        return false;
    const int index = swatch_grid->indexOf(focusWidget());
    if (index < 0)
        return true;
    int row = 0, column = 0, row_span = 0, column_span = 0;
    swatch_grid->getItemPosition(index, &row, &column, &row_span, &column_span);
    if (QLayoutItem *neighbour = swatch_grid->itemAtPosition(row + step->y(), column + step->x()))
        neighbour->widget()->setFocus(Qt::TabFocusReason);
    return true;
}

QLabel *PreviewWindow::make_preview(const SourceImage &image, const PictureName &picture_name)
{
    // The size the whole picture would take, fitted into the preview's size; the pixels, which
    // may have been decoded smaller, are resampled to exactly that, in the screen's pixels.
    const QSize size = image.size().scaled(preview_size(image.size()), Qt::KeepAspectRatio);
    auto *label = new QLabel(this);
    label->setAlignment(Qt::AlignCenter);
    const QString &name = picture_name.on_its_own();
    label->setAccessibleName(name.isEmpty() ? QStringLiteral("Picture")
                                            : QStringLiteral("Picture: %1").arg(name));
    // A side that truncates to zero leaves the label without a picture.
    if (!size.isEmpty())
        label->setPixmap(sharp_pixmap(image.rgb(), size, devicePixelRatio()));
    return label;
}

QGridLayout *PreviewWindow::make_swatches(const Palette &palette)
{
    auto *grid = new QGridLayout;
    grid->setSpacing(swatch_layout::spacing);
    // Centred under a wider picture, with the spacing between the columns and none added.
    grid->setAlignment(Qt::AlignHCenter);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const int index = static_cast<int>(i);
        auto *swatch = new ColorButton(palette[i].color, this);
        swatch->show_share(palette[i].percent);
        grid->addWidget(swatch, index / swatch_layout::columns, index % swatch_layout::columns);
    }
    // The most common colour has the focus when the window opens: its ring shows what Space
    // copies.
    if (QLayoutItem *first = grid->itemAtPosition(0, 0))
        first->widget()->setFocus(Qt::ActiveWindowFocusReason);
    return grid;
}

void PreviewWindow::show_places_in(QLabel *preview, const QImage &swatch_map)
{
    if (swatch_map.isNull() || preview->pixmap().isNull())
        return;
    auto *highlighter = new PlaceHighlighter(preview, swatch_map, this);
    for (int index = 0; index < swatch_grid->count(); ++index)
        highlighter->watch(swatch_grid->itemAt(index)->widget(), index);
}

void PreviewWindow::make_copy_menu(const Palette &palette, const PictureName &picture_name)
{
    copy_menu = new QMenu(this);
    // What screen readers say as it opens, before its first entry.
    copy_menu->setAccessibleName(QStringLiteral("Copy palette as"));
    const std::pair<QString, QString> entries[] = {
        { QStringLiteral("Copy Palette"), palette_codes(palette) },
        { QStringLiteral("Copy as CSS"), css_palette(palette) },
        { QStringLiteral("Copy as GIMP Palette"),
          gimp_palette(palette, picture_name.on_its_own()) },
        { QStringLiteral("Copy as JSON"), json_palette(palette) },
    };
    for (const auto &[label, text] : entries) {
        const QAction *entry = copy_menu->addAction(label);
        connect(entry, &QAction::triggered, this,
                // Captured by a copy of its own: clang 14 can't capture a structured binding.
                [copied = text] { QGuiApplication::clipboard()->setText(copied); });
    }
    // A picture of the swatches for a slide or a chat; the clipboard offers it as PNG.
    const QAction *as_image = copy_menu->addAction(QStringLiteral("Copy as Image"));
    connect(as_image, &QAction::triggered, this,
            [image = palette_image(palette)] { QGuiApplication::clipboard()->setImage(image); });
}

void PreviewWindow::add_menu_keys()
{
    // Ctrl+C anywhere in the window copies the codes, as the menu's first entry does.
    QAction *copy_codes = copy_menu->actions().constFirst();
    copy_codes->setShortcut(QKeySequence::Copy);
    addAction(copy_codes);

    // The Menu key comes as a context menu event everywhere, Shift+F10 only on Windows.
    auto *open_menu = new QAction(this);
    open_menu->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    connect(open_menu, &QAction::triggered, this, &PreviewWindow::show_copy_menu_at_focus);
    addAction(open_menu);
}

void PreviewWindow::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() == QContextMenuEvent::Keyboard)
        show_copy_menu_at_focus();
    else
        copy_menu->popup(event->globalPos());
}

// From the keyboard the menu opens at the focused swatch, where the person is, rather than
// wherever the pointer was left, with its first entry chosen: Enter takes it, and a screen
// reader says it at once.
void PreviewWindow::show_copy_menu_at_focus()
{
    const QWidget *anchor = focusWidget() ? focusWidget() : this;
    copy_menu->popup(anchor->mapToGlobal(anchor->rect().center()));
    copy_menu->setActiveAction(copy_menu->actions().constFirst());
}

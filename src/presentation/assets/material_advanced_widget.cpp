/*
 * Edits an article's notes and photo and previews its QR code and barcode. Loading an article or
 * starting a new one resets the staging, sets the notes baseline and refreshes the views. Choosing
 * or removing a photo afterwards changes only the staged state and the preview. The asset service
 * is asked to store or clear the photo in persist_after_save(), which then reloads the panel from
 * the stored article, so nothing counts as unsaved any more.
 */
#include "presentation/assets/material_advanced_widget.h"

#include "application/assets/material_asset_api.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/rights.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSvgWidget>
#include <QVBoxLayout>

namespace almacenario {
namespace {

const QString NO_PHOTO = QStringLiteral("Sin fotografía");
const QSize PHOTO_MINIMUM(190, 120);

// The object name is what a Qt style sheet can select on, so every caption made here can share one
// look.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("MetricLabel"));
    return label;
}

// Fits QFileDialog to the FileChooser signature: it supplies the empty start directory and leaves
// the optional trailing parameters out. It is the default until set_file_chooser() replaces it.
QString ask_image_file(QWidget* parent, const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

}  // namespace

MaterialAdvancedWidget::MaterialAdvancedWidget(const AuthorizedServices& services, MaterialCodeDrawings codes,
                                               QWidget* parent)
    : MaterialFormPanel(parent), services_(services), codes_(std::move(codes)), choose_file_(ask_image_file) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto* notes_group = new QGroupBox(QStringLiteral("Observaciones"), this);
    auto* notes_layout = new QVBoxLayout(notes_group);
    notes_ = new QPlainTextEdit(notes_group);
    notes_->setPlaceholderText(QStringLiteral("Notas internas, características, medidas, equivalencias…"));
    notes_->setFixedHeight(64);
    notes_layout->addWidget(notes_);
    layout->addWidget(notes_group);

    auto* visual = new QGroupBox(QStringLiteral("Identificación visual"), this);
    auto* columns = new QGridLayout(visual);
    columns->setColumnStretch(0, 1);
    columns->setColumnStretch(1, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(caption(QStringLiteral("Fotografía"), visual));
    photo_ = new QLabel(NO_PHOTO, visual);
    photo_->setObjectName(QStringLiteral("Card"));
    photo_->setAlignment(Qt::AlignCenter);
    photo_->setMinimumSize(PHOTO_MINIMUM);
    photo_->setMaximumHeight(145);
    // The scaled photo follows the area; it never makes the area grow.
    photo_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    left->addWidget(photo_, 1);
    auto* photo_buttons = new QHBoxLayout;
    auto* choose = new QPushButton(QStringLiteral("Seleccionar foto"), visual);
    remove_ = new QPushButton(QStringLiteral("Quitar"), visual);
    photo_buttons->addWidget(choose);
    photo_buttons->addWidget(remove_);
    photo_buttons->addStretch(1);
    left->addLayout(photo_buttons);
    left->addStretch(1);
    columns->addLayout(left, 0, 0);

    auto* right = new QVBoxLayout;
    right->addWidget(caption(QStringLiteral("QR del artículo"), visual));
    qr_ = new QSvgWidget(visual);
    qr_->setFixedSize(112, 112);
    right->addWidget(qr_, 0, Qt::AlignHCenter);
    right->addWidget(caption(QStringLiteral("Código de barras"), visual));
    barcode_ = new QSvgWidget(visual);
    barcode_->setMinimumSize(250, 64);
    barcode_->setMaximumHeight(78);
    right->addWidget(barcode_);
    auto* hint =
        new QLabel(QStringLiteral("QR automático · El código de barras usa el valor de la ficha o, si "
                                  "está vacío, el código del artículo."),
                   visual);
    hint->setObjectName(QStringLiteral("PageSubtitle"));
    hint->setWordWrap(true);
    right->addWidget(hint);
    right->addStretch(1);
    columns->addLayout(right, 0, 1);
    layout->addWidget(visual);
    layout->addStretch(1);

    // Staging a photo is only worth it when it can be stored.
    offer_if_allowed(choose, services_, "assets", "set_photo_data");
    connect(choose, &QPushButton::clicked, this, &MaterialAdvancedWidget::choose_photo);
    connect(remove_, &QPushButton::clicked, this, &MaterialAdvancedWidget::remove_photo);
    // Has to come last: new_record() writes to the notes, photo, code views and remove button,
    // whose pointers have no value until the lines above have created them.
    new_record();
}

// A staged photo and a removal request exclude each other: choose_photo() and remove_photo() each
// set one and drop the other. This drops both, so a choice made for one article cannot be saved to
// the next.
void MaterialAdvancedWidget::clear_staging() {
    staged_.reset();
    remove_requested_ = false;
}

void MaterialAdvancedWidget::new_record() {
    material_id_.reset();
    clear_staging();
    // The baseline and the field are emptied together, so an untouched new article reports no
    // unsaved changes.
    loaded_notes_.clear();
    notes_->clear();
    show_photo(std::nullopt);
    show_codes(std::nullopt);
    offer_if_allowed(remove_, services_, "assets", "clear_photo", false);
}

void MaterialAdvancedWidget::load_material(const Material& material) {
    material_id_ = material.id;
    clear_staging();
    loaded_notes_ = material.notes;
    notes_->setPlainText(material.notes);
    // Stays empty when the article has no photo, there is no asset service, the service returns
    // nothing or the read throws. All four cases end in the same view, with the remove button told
    // that there is no photo.
    std::optional<QByteArray> photo;
    if (material.has_photo && services_.assets) {
        // A photo that cannot be read is shown as none; the article itself is still usable.
        try {
            if (const std::optional<Photo> stored = services_.assets->photo_data(material.id)) {
                photo = stored->data;
            }
        } catch (const std::exception&) {
        }
    }
    show_photo(photo);
    show_codes(material.id);
    offer_if_allowed(remove_, services_, "assets", "clear_photo", photo.has_value());
}

void MaterialAdvancedWidget::prepare_copy(const Material& source) {
    // A copy keeps the notes; the photo and the codes belong to the source article.
    new_record();
    // The baseline stays empty after new_record(), so copied notes that are not empty count as an
    // unsaved change at once.
    notes_->setPlainText(source.notes);
}

bool MaterialAdvancedWidget::has_unsaved_changes() const {
    // Notes are compared by content, so typing a word and deleting it again leaves the panel
    // unchanged. A staged photo counts even when it is the same picture as the stored one.
    return staged_.has_value() || remove_requested_ || notes_->toPlainText() != loaded_notes_;
}

std::optional<QString> MaterialAdvancedWidget::notes() const {
    return notes_->toPlainText();
}

// Works with the id of the article passed in, since a new article has none until it has been
// saved. If the service throws, load_material() is not reached and the staged photo or removal
// request is kept for another attempt.
Material MaterialAdvancedWidget::persist_after_save(const Material& material) {
    Material stored = material;
    if (remove_requested_) {
        stored = services_.assets->clear_photo(material.id);
    } else if (staged_) {
        stored = services_.assets->set_photo_data(material.id, staged_->data, staged_->mime_type);
    }
    // Clears the staging and takes the stored notes as the new baseline. Without it the next save
    // would write the same photo again.
    load_material(stored);
    return stored;
}

void MaterialAdvancedWidget::choose_photo() {
    const QString file = choose_file_(
        this, QStringLiteral("Seleccionar fotografía"),
        QStringLiteral("Imágenes (*.png *.jpg *.jpeg *.webp *.bmp *.avif);;Todos los archivos (*.*)"));
    if (file.isEmpty()) {
        return;
    }
    Photo prepared;
    // The photo is prepared into a local variable, so a failure here leaves the earlier staging
    // and preview as they were.
    if (!report_errors(this, [&] { prepared = services_.assets->prepare_photo(file); })) {
        return;
    }
    // A trial decode before anything is staged: a photo the user cannot see in the preview is not
    // kept for saving.
    QPixmap check;
    if (!check.loadFromData(prepared.data)) {
        QMessageBox::warning(
            this, QStringLiteral("Almacenario"),
            QStringLiteral("La fotografía se ha procesado, pero no se puede previsualizar."));
        return;
    }
    staged_ = StagedPhoto{prepared.data, prepared.mime_type, file};
    remove_requested_ = false;
    show_photo(prepared.data);
    offer_if_allowed(remove_, services_, "assets", "clear_photo", true);
}

void MaterialAdvancedWidget::remove_photo() {
    staged_.reset();
    // Set even if only a staged photo was showing, so the next save calls clear_photo() in that
    // case too.
    remove_requested_ = true;
    show_photo(std::nullopt);
    remove_->setEnabled(false);
}

bool MaterialAdvancedWidget::show_photo(const std::optional<QByteArray>& data) {
    // Keeps the undecoded bytes, so each resize scales from the original picture and not from an
    // already reduced one. Empty bytes mean there is nothing to redraw.
    shown_photo_ = data.value_or(QByteArray());
    photo_->setPixmap(QPixmap());
    if (!data) {
        photo_->setText(NO_PHOTO);
        return true;
    }
    QPixmap image;
    if (!image.loadFromData(*data)) {
        photo_->setText(QStringLiteral("No se puede previsualizar"));
        return false;
    }
    QSize target = photo_->size();
    // An area with a side under 50 pixels gives no useful scale. One of 40 × 200, for example, is
    // replaced by 190 × 120.
    if (target.width() < 50 || target.height() < 50) {
        target = PHOTO_MINIMUM;
    }
    // Fits the whole picture inside the target: 1000 × 500 in 190 × 120 is scaled by 0.19, the
    // smaller of the two ratios, to 190 × 95.
    photo_->setPixmap(image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return true;
}

void MaterialAdvancedWidget::show_codes(std::optional<Id> id) {
    codes_shown_ = false;
    QByteArray qr;
    QByteArray barcode;
    // Both functions are needed, as calling an empty std::function throws. The codes are shown
    // together or not at all.
    if (id && codes_.qr_svg && codes_.barcode_svg) {
        try {
            qr = codes_.qr_svg(*id);
            barcode = codes_.barcode_svg(*id);
            // Reached only when both drawings succeeded. If the barcode throws, the QR code is
            // already filled in, which is why the handler clears both.
            codes_shown_ = true;
        } catch (const std::exception&) {
            // An article whose code cannot be drawn shows no codes, without a message.
            qr.clear();
            barcode.clear();
        }
    }
    qr_->load(qr);
    barcode_->load(barcode);
}

void MaterialAdvancedWidget::resizeEvent(QResizeEvent* event) {
    MaterialFormPanel::resizeEvent(event);
    if (!shown_photo_.isEmpty()) {
        // The argument becomes a temporary optional with its own reference to the bytes, so
        // show_photo() can assign shown_photo_ while reading from it.
        show_photo(shown_photo_);
    }
}

}  // namespace almacenario

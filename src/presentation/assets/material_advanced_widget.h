#pragma once

#include "application/authorization/authorized_services.h"
#include "presentation/managers/material_manager_dialog.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSvgWidget;

namespace almacenario {

// Where the panel gets the drawings of an article's codes: SVG documents of its QR code and of its
// barcode. Either may throw (an article whose code cannot be drawn); both views then stay empty.
struct MaterialCodeDrawings {
    std::function<QByteArray(Id)> qr_svg{};
    std::function<QByteArray(Id)> barcode_svg{};
};

// The article's notes, its photo and previews of its QR code and barcode. A chosen photo (or the
// removal of the stored one) is only staged here and written once the article itself is saved.
class MaterialAdvancedWidget : public MaterialFormPanel {
    Q_OBJECT

public:
    // Asks for an image file: title and filter; empty means cancelled. Replaced in tests.
    using FileChooser = std::function<QString(QWidget*, const QString&, const QString&)>;

    explicit MaterialAdvancedWidget(const AuthorizedServices& services, MaterialCodeDrawings codes = {},
                                    QWidget* parent = nullptr);

    void new_record() override;
    void load_material(const Material& material) override;
    void prepare_copy(const Material& source) override;
    bool has_unsaved_changes() const override;
    Material persist_after_save(const Material& material) override;
    std::optional<QString> notes() const override;

    void set_file_chooser(FileChooser chooser) { choose_file_ = std::move(chooser); }
    // "Seleccionar foto": asks for a file and stages its prepared photo.
    void choose_photo();
    // "Quitar": drops any staged photo and asks for the stored one to be removed at save time.
    void remove_photo();

    // Widgets, for tests.
    QPlainTextEdit* notes_field() const { return notes_; }
    QLabel* photo_area() const { return photo_; }
    QPushButton* remove_button() const { return remove_; }
    QSvgWidget* qr_view() const { return qr_; }
    QSvgWidget* barcode_view() const { return barcode_; }
    bool codes_shown() const { return codes_shown_; }
    bool photo_staged() const { return staged_.has_value(); }
    bool removal_requested() const { return remove_requested_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct StagedPhoto {
        QByteArray data;
        QString mime_type;
        QString source;
    };

    // Shows photo bytes; false when the toolkit cannot decode them.
    bool show_photo(const std::optional<QByteArray>& data);
    void show_codes(std::optional<Id> id);
    void clear_staging();

    AuthorizedServices services_;
    MaterialCodeDrawings codes_;
    FileChooser choose_file_;
    std::optional<Id> material_id_;
    std::optional<StagedPhoto> staged_;
    bool remove_requested_ = false;
    QString loaded_notes_;
    QByteArray shown_photo_;
    bool codes_shown_ = false;

    QPlainTextEdit* notes_;
    QLabel* photo_;
    QPushButton* remove_;
    QSvgWidget* qr_;
    QSvgWidget* barcode_;
};

}  // namespace almacenario

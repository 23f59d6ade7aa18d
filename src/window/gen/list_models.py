"""The list models of the adapter (PortListModel, and PortRowModel for each
row record), which QML's views show a port model through, and the conversion
of a row's picture to a QImage."""


def qt_field_expr(f, var):
    t = f["type"]
    if t == "string":
        return "QVariant(QString::fromStdString(%s.%s))" % (var, f["name"])
    if t == "image":
        return "QVariant(to_qimage(%s.%s))" % (var, f["name"])
    return "QVariant(%s.%s)" % (var, f["name"])


# In window/main_window_adapter.h, before the adapter.
HEADER = """QImage to_qimage(const Image& image);

// A stable list model over one port model. It holds no rows of its own: it
// shows the port's, and while the port tells it of a replacement, a view of
// the rows before and after that moves from one to the other step by step,
// as the model's signals say. A replacement is applied as a diff where both
// lists are short (the common part keeps its rows, changed rows report
// dataChanged, one signal per run of changed rows, and the tail is inserted or
// removed), so delegates, hover states and scroll positions survive; a long
// list is reset instead, where comparing every row would keep the window's
// thread longer than the diff could keep. A removal of some rows (the port's
// remove_) removes them, one signal per run, and reports the rows that stayed
// as changed, so they keep their delegates and the view its place.
class PortListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using QAbstractListModel::QAbstractListModel;
    int count() const { return rowCount(); }
    // The row's roles as a map (for code that is not a delegate).
    Q_INVOKABLE QVariantMap get(int row) const;
    // Lists longer than this are reset rather than compared row by row.
    static constexpr std::size_t kDiffRows = 10000;
signals:
    void countChanged();
};

// One model of the adapter: T is the port's row type, `source` the port's rows.
template <class T>
class PortRowModel : public PortListModel {
public:
    PortRowModel(const std::vector<T>& source, QObject* parent)
        : PortListModel(parent), source_(source), count_(source.size()) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(count_);
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    const std::vector<T>& rows() const { return source_; }

    // The port changed rows first .. first + count - 1 in place.
    void edited(std::size_t first, std::size_t count) {
        if (first >= count_ || count == 0) return;
        count = std::min(count, count_ - first);
        emit dataChanged(index(static_cast<int>(first)), index(static_cast<int>(first + count - 1)));
    }

    // The port's rows replaced `before` (see RowReplace).
    void replaced(const std::vector<T>& before, const std::vector<std::size_t>* gone) {
        const std::size_t was = count_;
        show(nullptr, 0, &before, 0, before.size());
        if (gone)
            remove_rows(before, *gone);
        else if (before.size() > kDiffRows || source_.size() > kDiffRows)
            reset();
        else
            diff(before);
        show(nullptr, 0, &source_, 0, source_.size());
        if (count_ != was) emit countChanged();
    }

private:
    // Rows below `split` come from `front`, the others from `back` shifted by `shift`.
    void show(const std::vector<T>* front, std::size_t split, const std::vector<T>* back, std::size_t shift,
              std::size_t count) {
        front_ = front;
        split_ = split;
        back_ = back;
        shift_ = shift;
        count_ = count;
    }
    const T& row(std::size_t i) const { return front_ && i < split_ ? (*front_)[i] : (*back_)[i - shift_]; }

    void reset() {
        beginResetModel();
        show(nullptr, 0, &source_, 0, source_.size());
        endResetModel();
    }

    void diff(const std::vector<T>& before) {
        const std::size_t common = std::min(before.size(), source_.size());
        // The common part shows the new rows, the tail still the old ones.
        show(&source_, common, &before, 0, before.size());
        std::size_t i = 0;
        while (i < common) {
            if (before[i] == source_[i]) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < common && !(before[j] == source_[j])) ++j;
            emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(j - 1)));
            i = j;
        }
        if (source_.size() > before.size()) {
            beginInsertRows(QModelIndex(), static_cast<int>(before.size()), static_cast<int>(source_.size() - 1));
            show(nullptr, 0, &source_, 0, source_.size());
            endInsertRows();
        } else if (source_.size() < before.size()) {
            beginRemoveRows(QModelIndex(), static_cast<int>(source_.size()), static_cast<int>(before.size() - 1));
            show(nullptr, 0, &source_, 0, source_.size());
            endRemoveRows();
        }
    }

    void remove_rows(const std::vector<T>& before, const std::vector<std::size_t>& gone) {
        // Runs of adjacent indexes, removed last first: the rows before a run
        // are then still the old ones, those after it already the new ones.
        std::vector<std::pair<std::size_t, std::size_t>> runs;  // first, length
        for (std::size_t g : gone) {
            if (!runs.empty() && runs.back().first + runs.back().second == g)
                ++runs.back().second;
            else
                runs.emplace_back(g, 1);
        }
        std::size_t earlier = gone.size();  // rows of the runs before the one removed next
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            const auto [first, length] = *run;
            earlier -= length;
            show(&before, first + length, &source_, earlier + length, source_.size() + earlier + length);
            beginRemoveRows(QModelIndex(), static_cast<int>(first), static_cast<int>(first + length - 1));
            show(&before, first, &source_, earlier, source_.size() + earlier);
            endRemoveRows();
        }
        show(nullptr, 0, &source_, 0, source_.size());
        // Every row that stayed may have changed (its tone follows its index,
        // a tick may have gone): their delegates read them again.
        if (!source_.empty()) emit dataChanged(index(0), index(static_cast<int>(source_.size() - 1)));
    }

    const std::vector<T>& source_;
    const std::vector<T>* front_ = nullptr;
    std::size_t split_ = 0;
    const std::vector<T>* back_ = &source_;
    std::size_t shift_ = 0;
    std::size_t count_ = 0;
};

"""


def gen_list_models_source(o, records):
    """Their definitions in window/main_window_adapter.cpp, before the adapter's."""
    o.append("""QImage to_qimage(const Image& image) {
    if (image.empty()) return QImage();
    const std::size_t need = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
    if (image.rgba.size() < need) return QImage();
    QImage out(image.width, image.height, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(out.scanLine(y), image.rgba.data() + static_cast<std::size_t>(y) * image.width * 4,
                    static_cast<std::size_t>(image.width) * 4);
    }
    return out;
}

QVariantMap PortListModel::get(int row) const {
    QVariantMap out;
    if (row < 0 || row >= rowCount()) return out;
    const auto roles = roleNames();
    for (auto it = roles.begin(); it != roles.end(); ++it) {
        out.insert(QString::fromUtf8(it.value()), data(index(row), it.key()));
    }
    return out;
}

template <>
QVariant PortRowModel<std::string>::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    if (role != Qt::UserRole + 1 && role != Qt::DisplayRole) return {};
    return QString::fromStdString(row(static_cast<std::size_t>(index.row())));
}

template <>
QHash<int, QByteArray> PortRowModel<std::string>::roleNames() const {
    return {{Qt::UserRole + 1, QByteArrayLiteral("modelData")}};
}

""")
    for r in records:
        t = "rows::" + r["name"]
        o.append("template <>\nQVariant PortRowModel<%s>::data(const QModelIndex& index, int role) const {\n" % t)
        o.append("    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};\n")
        o.append("    const auto& r = row(static_cast<std::size_t>(index.row()));\n")
        o.append("    switch (role - Qt::UserRole - 1) {\n")
        for i, f in enumerate(r["fields"]):
            o.append("        case %d:\n            return %s;\n" % (i, qt_field_expr(f, "r")))
        o.append("    }\n    return {};\n}\n\n")
        o.append("template <>\nQHash<int, QByteArray> PortRowModel<%s>::roleNames() const {\n    return {\n" % t)
        for i, f in enumerate(r["fields"]):
            o.append('        {Qt::UserRole + %d, QByteArrayLiteral("%s")},\n' % (i + 1, f["name"]))
        o.append("    };\n}\n\n")

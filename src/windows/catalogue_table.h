#pragma once
// The rows of the catalogue window's table: each object with where it stands at the console's
// site (altitude and azimuth), sortable by any column and optionally without the objects below
// the horizon. A table model of its own rather than item widgets: a section of 13,000 objects
// is filled in one reset, and only the rows on the screen are ever turned into texts.
#include "sky/catalogue.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QStringList>

#include <optional>
#include <vector>

// The console's site; angles in arcseconds, longitude east positive.
struct CatalogueSite {
    double latitude = 0;
    double longitudeEast = 0;
};

// The site of the parameters Lat and Long, or none when either text is no angle.
std::optional<CatalogueSite> catalogueSiteFromParams();

// The text colour of an object at ALTITUDE (arcseconds), for the ForegroundRole: grey below
// the horizon (dim red in the night view), the view's own colour otherwise (also when the altitude
// is not known). The catalogue and the observing list grey their rows alike.
QVariant horizonForeground(double altitude);

class CatalogueTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, RaColumn, DecColumn, AltColumn, AzColumn, CommonColumn, ColumnCount };

    explicit CatalogueTable(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Column -1 restores the order the records were given in (file or search order).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Replaces the rows, keeping the sort and the horizon switch; altitude and azimuth for SITE
    // at UTC (none without a site).
    void setRecords(const catalogue::TObject_list &records,
                    const std::optional<CatalogueSite> &site, const QDateTime &utc);
    // Recomputes altitude and azimuth; the selection follows its object.
    void refreshHorizontal(const std::optional<CatalogueSite> &site, const QDateTime &utc);
    void setAboveHorizonOnly(bool on);
    void setHeaders(const QStringList &headers);

    // The object shown in ROW.
    const catalogue::obj &object(int row) const;
    // Altitude in arcseconds of the object shown in ROW; NaN when it is not known.
    double altitude(int row) const;

private:
    struct Row {
        catalogue::obj object;
        double ra;  // arcseconds, NaN when the text is no position
        double dec; // arcseconds, NaN when the text is no position
        double altitude = qQNaN();
        double azimuth = qQNaN();
    };

    void computeHorizontal(const std::optional<CatalogueSite> &site, const QDateTime &utc);
    // The shown rows (indexes into rows): filtered by the switch, then sorted.
    void arrange();
    void orderShown();
    // The same as arrange, as a layout change that keeps the selection on its objects.
    void rearrange();
    bool hidden(const Row &row) const;
    std::vector<double> sortKeys(int column) const;

    std::vector<Row> rows;
    std::vector<int> shown;
    QStringList headers;
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    bool aboveHorizonOnly = false;
};

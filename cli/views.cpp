#include "views.h"

namespace fennow_cli {

chart::Page resultsPage(const ResultSet& results) {
  chart::Page page;
  page.title = results.title;
  page.notes = {results.settings, "table: " + results.tablePath};
  for (const Series& series : results.series) {
    chart::Panel panel;
    panel.title = "Series " + std::to_string(series.number) + ": " + std::string(leverWords(series.lever)) + " sweep";
    panel.xTitle = series.xLabel;
    panel.yTitle = results.yTitle;
    panel.legendTitle = series.legendTitle;
    for (std::size_t r = 0; r < series.y.size(); ++r) {
      chart::Series line;
      line.name = r < series.legend.size() ? series.legend[r] : series.yLabels[r];
      line.x.assign(series.x.begin(), series.x.end());
      line.y.assign(series.y[r].begin(), series.y[r].end());
      line.colour = std::string(chart::categoricalColour(r));
      line.marker = chart::categoricalMarker(r);
      panel.series.push_back(std::move(line));
    }
    page.panels.push_back(std::move(panel));
  }
  return page;
}

}  // namespace fennow_cli

// The grid's data exchange over 1,000,000 records x 5 fields of the in-memory test data set
// (our side of bench/exchange.sh): the records exported to a CSV file and to a text file
// through the grid, then the text file imported back into an empty data set through the
// grid (every record appended). Prints "ours WORKLOAD SECONDS" per workload (the best of
// three runs) and the record count after the import. The grid runs on Qt's offscreen platform, as the program does.
//
//   exchange_driver DIR    writes DIR/ours.csv and DIR/ours.tsv
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_imp_exp.h"
#include "grid/grid/grid_registration.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/testing/memory_data_set.h"
#include "platform/qt/qt_windows.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"

namespace {

const int kRows = bench::Sized(1000000, 2000);

constexpr int kRuns = 3;  // each workload's best of three (the machine is shared)

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Best(const std::function<void()>& prepare, const std::function<void()>& work) {
  double best = 0;
  for (int run = 0; run < kRuns; ++run) {
    prepare();
    const double s = Seconds(work);
    if (run == 0 || s < best) best = s;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: exchange_driver DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  InstallQtBackend();
  RegisterGridClasses();
  TMemoryDataSet data(nullptr);
  data.FieldDefs()->Add("ID", ftInteger, 0);
  data.FieldDefs()->Add("Name", ftString, 20);
  data.FieldDefs()->Add("Email", ftString, 40);
  data.FieldDefs()->Add("Amount", ftFloat, 0);
  data.FieldDefs()->Add("Note", ftString, 20);
  data.Open();
  // The names are GBK text, as the program stores them (this file is compiled to UTF-8).
  const AnsiString user = Utf8ToAnsi("用户"), note = Utf8ToAnsi("备注");
  for (int r = 0; r < kRows; ++r) {
    char email[48];
    std::snprintf(email, sizeof email, "user%06d@example.com", r);
    data.AppendRecord({Variant(r), Variant(user + std::to_string(r)), Variant(AnsiString(email)), Variant(r * 0.25),
                       Variant(note + std::to_string(r % 97))});
  }
  data.First();
  TDataSource source(nullptr);
  source.SetDataSet(&data);
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(0, 0, 800, 600);
  auto* grid = new TDBGridEh(form.get());
  grid->SetParent(form.get());
  grid->SetBounds(0, 0, 780, 580);
  grid->SetOptions(grid->GetOptions() & ~dgTitles);  // the peer writes no header either
  grid->SetDataSource(&source);
  form->Show();
  Application->ProcessMessages();

  const auto none = [] {};
  const double csv =
      Best(none, [&] { ExportGridToFile(MakeExporter<TDBGridEhExportAsCSV>, grid, dir + "/ours.csv", true); });
  std::printf("ours csv_export %.3f\n", csv);
  const double text =
      Best(none, [&] { ExportGridToFile(MakeExporter<TDBGridEhExportAsText>, grid, dir + "/ours.tsv", true); });
  std::printf("ours text_export %.3f\n", text);
  const auto empty = [&] {
    data.EmptyDataSet();
    grid->SetCurrentColumnIndex(0);
  };
  const double import =
      Best(empty, [&] { ImportGridFromFile(MakeImporter<TDBGridEhImportAsText>, grid, dir + "/ours.tsv", false); });
  std::printf("ours text_import %.3f\n", import);
  std::printf("ours records %d\n", static_cast<int>(data.GetRecordCount()));
  std::fflush(stdout);
  form.reset();
  return 0;
}

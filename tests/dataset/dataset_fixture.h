// Scaffolding for the dataset component's tests: a database folder and a
// folder for the log, a component whose log lives there, and a walk over
// the records as a data-aware view makes it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dataset/quorvane.h"
#include "engine/engine_fixture.h"
#include "support/quorvane_probe.h"

namespace qv::testing {

using Records = std::vector<std::vector<std::string>>;

class QuorvaneTest : public ::testing::Test {
 protected:
  // Runs `sql` as the window does: close, folder, script, open.
  void Run(const std::string& sql) {
    ds_->Close();
    ds_->DataBase = db_.Path();
    ds_->Sql = sql;
    ds_->Open();
  }
  // Every record from the first, every field's text.
  Records Walk() {
    Records out;
    for (ds_->First(); !ds_->Eof(); ds_->Next()) {
      std::vector<std::string> row;
      for (int i = 0; i < ds_->FieldCount(); ++i)
        row.push_back(ds_->Fields(i).AsString());
      out.push_back(row);
    }
    return out;
  }
  std::vector<std::string> FieldNames() const {
    std::vector<std::string> out;
    for (int i = 0; i < ds_->FieldCount(); ++i) out.push_back(ds_->Fields(i).FieldName());
    return out;
  }

  TempFolder db_;
  TempFolder home_;
  std::unique_ptr<TQuorvane> ds_ = std::make_unique<TQuorvane>(nullptr, home_.Path());
};

}  // namespace qv::testing

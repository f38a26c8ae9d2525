// The binary vector file (".vct"): its records written from the values the
// readers give, the feature count put into the header once the last record
// is written, and the box of every coordinate for its documentation file.
// Lines and polygons are held until their vertices are all known, since a
// record's box and counts stand in front of its vertices; beyond a bound in
// a spill file, so that memory does not grow with the longest line.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/staged_output.h"
#include "output/binary_records.h"
#include "output/spill_file.h"

class BinaryVectorFile {
 public:
  // Writes the header, its feature count 0 until finish().
  BinaryVectorFile(StagedOutput& file, binary_record::ObjectType type);

  // The point records of `points` (each with its `id` and the index
  // `first` of its X in `xy`, Y behind it), whose coordinates have the box
  // `box`.
  template <typename Points>
  void points(StagedOutput& file, const Points& points, const double* xy,
              const binary_record::RecordBox& box) {
    if (points.empty()) return;
    features_ += points.size();
    check_feature_count();
    fold(box);
    for (std::size_t at = 0; at < points.size();) {
      std::size_t stop = std::min(points.size(), at + PointsAtOnce);
      char* out = file.reserve((stop - at) * binary_record::PointRecordSize);
      for (; at < stop; ++at) {
        const auto& point = points[at];
        out = binary_record::write_point_record(out, point.id, xy[point.first], xy[point.first + 1]);
      }
      file.advance(out);
    }
  }

  // A whole line or polygon ring: its vertices as X, Y pairs at `xy`, and
  // their box. A line is written at once; an island ring (one with the
  // island marker for its ID) becomes a further part, a hole, of the
  // polygon before it, so a polygon is written only when the next ring that
  // is none of its islands comes, or at finish().
  void entry(StagedOutput& file, std::int32_t id, bool island, const double* xy, std::uint64_t vertices,
             const binary_record::RecordBox& box);

  // The same for an entry whose vertices come in pieces: its ID, then its
  // vertices, then its end.
  void start_entry(StagedOutput& file, std::int32_t id, bool island);
  void add_vertex(double x, double y) {
    const double xy[2] = {x, y};
    add_vertices(xy, 1);
  }
  void add_vertices(const double* xy, std::uint64_t vertices);
  void end_entry(StagedOutput& file);

  // Writes what is held and puts the feature count into the header.
  void finish(StagedOutput& file);

  // The box of every coordinate written or held; all zero when there is
  // none.
  binary_record::RecordBox bounds() const { return any_ ? bounds_ : binary_record::RecordBox{}; }
  std::uint64_t features() const { return features_; }

 private:
  void fold(const binary_record::RecordBox& box);
  void write_line(StagedOutput& file, std::int32_t id, const double* xy, std::uint64_t vertices,
                  const binary_record::RecordBox& box);
  void write_held(StagedOutput& file);
  void count_feature();
  void check_feature_count() const;
  void spill_held();
  // Points converted between two checks of the room in the file's buffer.
  static constexpr std::size_t PointsAtOnce = 4096;
  // The values of the vertices held in memory, at most; those before them
  // wait in the spill file, as the record's bytes.
  static constexpr std::size_t HeldValues = (std::size_t{1} << 20) / sizeof(double);

  binary_record::ObjectType type_;
  std::uint64_t features_ = 0;
  binary_record::RecordBox bounds_;
  bool any_ = false;

  // The entry not yet written: its ID, the box of its parts before the
  // last and of the last, its vertices (the first in the spill file, the
  // rest in `held_` as X, Y pairs), and where each of its parts begins.
  bool holding_ = false;
  std::int32_t held_id_ = 0;
  binary_record::RecordBox held_box_;
  binary_record::RecordBox part_box_;
  std::uint64_t held_vertices_ = 0;
  SpillFile spilled_;
  std::vector<double> held_;
  std::vector<std::uint64_t> part_starts_;
};

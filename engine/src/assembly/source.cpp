/*
 * Converts a binding's Source variant to and from its tagged JSON form. Layout, dp and machine
 * sources are described by field tables: tagged writes them after a leading "kind" member, and
 * read_kind reads them back. Motion sources use the motion description's own writer, reader and
 * requirement check instead. source_from_json reads "kind" first and picks the reader from its
 * text.
 */
#include "assembly/source.h"

#include "json/json_messages.h"
#include "json/record_fields.h"

namespace kesvo {

namespace {

using RoleCodec = RecordCodec<Role, role_to_json, role_from_json>;

constexpr Field<LayoutSource> kLayoutFields[] = {
    field<IndexCodec, &LayoutSource::plan>("plan"),
    field<IndexCodec, &LayoutSource::row>("row"),
};

constexpr Field<DpSource> kDpFields[] = {
    field<IndexCodec, &DpSource::plan>("plan"),
    field<RoleCodec, &DpSource::role>("role"),
    field<FlagCodec, &DpSource::trigger>("trigger"),
    field<AnyCodec, &DpSource::send>("send"),
};

constexpr Field<MachineSource> kMachineFields[] = {
    field<IndexCodec, &MachineSource::index>("index"),
};

// {"kind": name} followed by the members of the kind's table.
template <class S, size_t N>
Value tagged(SourceKind kind, const S& source, const Field<S> (&fields)[N]) {
  // N + 1 members are reserved: one for "kind" and one for each field in the table.
  Object o;
  o.reserve(N + 1);
  o.append_new("kind", Value(source_kind_name(kind)));
  append_fields(o, source, fields);
  return Value(std::move(o));
}

template <class S, size_t N>
Result<Source, std::string> read_kind(const Value& json, const Field<S> (&fields)[N]) {
  S s;
  KESVO_CHECK(read_fields(json, s, fields));
  return Source(std::move(s));
}

Result<Source, std::string> read_motion(const Value& json) {
  // The motion reader lets nullable members be absent; a source is read
  // strictly, like every other record of a binding.
  KESVO_CHECK(require_motion_desc(json));
  MotionDesc d = KESVO_TRY(read_motion_desc(json));
  return Source(MotionSource{std::move(d)});
}

}  // namespace

// This cast relies on the variant alternatives being declared in SourceKind order, so index 0 is
// Layout and index 3 is Motion.
SourceKind source_kind(const Source& source) { return static_cast<SourceKind>(source.index()); }

std::string_view source_kind_name(SourceKind kind) {
  switch (kind) {
    case SourceKind::Layout: return "layout";
    case SourceKind::Dp: return "dp";
    case SourceKind::Machine: return "machine";
    case SourceKind::Motion: return "motion";
  }
  // Reached only for a value outside the enum, which falls back to the first kind's name.
  return "layout";
}

std::optional<uint64_t> source_plan(const Source& source) {
  if (const auto* l = std::get_if<LayoutSource>(&source)) return l->plan;
  if (const auto* d = std::get_if<DpSource>(&source)) return d->plan;
  return std::nullopt;
}

Value source_to_json(const Source& source) {
  if (const auto* s = std::get_if<LayoutSource>(&source)) return tagged(SourceKind::Layout, *s, kLayoutFields);
  if (const auto* s = std::get_if<DpSource>(&source)) return tagged(SourceKind::Dp, *s, kDpFields);
  if (const auto* s = std::get_if<MachineSource>(&source)) return tagged(SourceKind::Machine, *s, kMachineFields);
  // Only a motion source gets here; the reserve of 10 covers "kind" plus the nine motion members.
  Object o;
  o.reserve(10);
  o.append_new("kind", Value(source_kind_name(SourceKind::Motion)));
  if (const auto* s = std::get_if<MotionSource>(&source)) append_motion_desc(o, s->motion);
  return Value(std::move(o));
}

Result<Source, std::string> source_from_json(const Value& json) {
  RecordReader r(json, "a source object");
  if (!r.ok()) return fail_msg(r.error());
  // "kind" is read only here, since none of the field tables contains it.
  const std::string kind = KESVO_TRY(r.string("kind"));
  if (kind == "layout") return read_kind(json, kLayoutFields);
  if (kind == "dp") return read_kind(json, kDpFields);
  if (kind == "machine") return read_kind(json, kMachineFields);
  if (kind == "motion") return read_motion(json);
  // json_quoted puts the unknown text in quotes, giving messages such as kind: unknown source kind
  // "x".
  return fail_msg("kind: unknown source kind " + json_quoted(kind));
}

}  // namespace kesvo

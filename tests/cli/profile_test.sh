#!/usr/bin/env bash
# Species profiles on the command line. Usage: profile_test.sh FENNOW WORKDIR PROFILE DOCS
#   every built-in species exported (JSON for some scenario types, CSV for the others) and run with
#   --profile writes the files of --species byte for byte; `profile check` passes the exports and names
#   the field of a broken one; `profile from-survey` builds a profile that runs; the changed profile
#   PROFILE runs and names its files; the field table of the page DOCS is what `profile fields` prints.
set -u
fennow=$1
workdir=$2
profile=$3
docs=$4
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
rm -rf "$workdir" && mkdir -p "$workdir" && cd "$workdir" || exit 1

type=0
for species in pike zander perch brown carp rainbow eel roach bream eel-stocked carp-stocked rainbow-stocked; do
  form=json; [ $((type % 2)) -eq 1 ] && form=csv
  mkdir -p "$species/code" "$species/profile"
  "$fennow" profile export "$species" $([ "$form" = csv ] && echo --csv) -o "$species/p.$form" 2>/dev/null ||
    fail "export $species"
  "$fennow" profile check "$species/p.$form" 2>"$species/check" || fail "check of the exported $species"
  (cd "$species/code" && "$fennow" run --species "$species" -t "$type" >/dev/null 2>&1) || fail "run $species"
  (cd "$species/profile" && "$fennow" run --profile "../p.$form" -t "$type" >/dev/null 2>&1) ||
    fail "run --profile $species"
  diff -r "$species/code/output" "$species/profile/output" >/dev/null ||
    fail "$species ($form, type $type): the files of --profile differ from those of --species"
  type=$(((type + 1) % 8))
done

sed 's/"maxAge": 15/"maxAge": 25/' pike/p.json >broken.json
"$fennow" profile check broken.json 2>broken.err && fail "a broken profile passes the check"
grep -qF "biology.maxAge is 25, accepted a whole number 1 to 20" broken.err || fail "the check's sentence"
"$fennow" run --profile broken.json >/dev/null 2>broken_run.err && fail "a broken profile runs"
grep -qF -- "--profile: broken.json: biology.maxAge is 25" broken_run.err || fail "run's sentence"

"$fennow" profile from-survey --based-on pike --name "Survey lake" --linf 105 --k 0.19 --lw-a -5.35 --lw-b 3.1 \
  --lw-length mm --l50 42 -o survey.json 2>survey.err || fail "from-survey"
grep -qF "set growthIncrement" survey.err || fail "from-survey names the fields it set"
grep -qF "assumed gsi 0.17 of Pike" survey.err || fail "from-survey says what it assumed"

mkdir -p changed && (cd changed && "$fennow" run --profile "$profile" -V Harvest_D --csv >harvest.csv 2>/dev/null) ||
  fail "the changed profile runs"
[ -f "changed/output/Lake_Vaara_pike_final_output_Harvest_D_Harv_regsvar0lic5.txt" ] ||
  fail "the files are named from the profile's name"
cmp -s changed/output/Lake_Vaara_pike_final_output_Harvest_D_Harv_regsvar0lic5.txt \
  pike/code/output/Pike_final_output_Harvest_D_Harv_regsvar0lic5.txt && fail "the changed profile changes nothing"

sed -n '/<!-- fields: begin -->/,/<!-- fields: end -->/p' "$docs" | sed '1d;$d' >docs_fields.md
"$fennow" profile fields >fields.md || fail "profile fields"
cmp -s docs_fields.md fields.md || fail "the field table of $(basename "$docs") differs from \`fennow profile fields\`"

[ "$failures" -eq 0 ] || exit 1
echo "ok: profiles"

#!/usr/bin/env bash
# A zoom movie or a print drawn on a Slurm cluster: a job array of K pieces and a join job
# that runs once every piece has ended well.
#
#   cardiolux-slurm [--wait] movie K OUT -- FROM TO [cardiolux-movie options]
#   cardiolux-slurm [--wait] print K OUT -- VIEW [cardiolux-render options]
#
# The pieces go to OUT.pieces/ beside OUT, with the two job scripts and the jobs' logs; a good
# join removes the folder. The last line printed is the join job's id; with --wait the script
# waits for the join and exits 0 only when it completed. The programs are taken from
# $CARDIOLUX_BIN when it is set, else from the nodes' PATH. sbatch's own variables
# (SBATCH_PARTITION, SBATCH_ACCOUNT, SBATCH_TIMELIMIT, ...) pass through to both submissions.
#
# A piece that failed leaves the join cancelled; draw it again alone and join once it is done:
#   sbatch --array=I OUT.pieces/piece.sh                        # prints the new job's id
#   sbatch --dependency=afterok:ID --kill-on-invalid-dep=yes OUT.pieces/join.sh
set -euo pipefail

usage() {
  sed -n '5,6s/^#   /usage: /p' "$0" >&2
  exit 2
}

wait_for=false
if [[ "${1:-}" == "--wait" ]]; then
  wait_for=true
  shift
fi
[[ $# -ge 5 && "$4" == "--" ]] || usage
kind=$1 count=$2 out=$3
shift 4
[[ "$count" =~ ^[1-9][0-9]{0,3}$ ]] || { echo "cardiolux-slurm: bad piece count '$count': 1 to 9999" >&2; exit 2; }
case "$kind" in
  movie)
    program=cardiolux-movie
    case "$out" in
      *.mp4 | *.mkv | *.webm | *.ts) extension=".${out##*.}" ;;
      *) echo "cardiolux-slurm: a movie goes to OUT.mp4, OUT.mkv, OUT.webm or OUT.ts" >&2; exit 2 ;;
    esac
    ;;
  print)
    program=cardiolux-render
    [[ "$out" == *.png ]] || { echo "cardiolux-slurm: a print goes to OUT.png" >&2; exit 2; }
    extension=.piece
    ;;
  *) usage ;;
esac
command -v sbatch >/dev/null || { echo "cardiolux-slurm: sbatch is not on PATH" >&2; exit 1; }
out_dir=$(cd "$(dirname "$out")" && pwd) || { echo "cardiolux-slurm: no folder for '$out'" >&2; exit 2; }
out="$out_dir/$(basename "$out")"
# Slurm reads the scripts' #SBATCH lines itself, without a shell: word by word, taking quotes
# and backslashes as its own and % as a file name pattern. Everything else ($, backquotes, ;)
# stands as it is there, and is quoted for the shell (printf %q) in the scripts' commands.
for name in "$out" "$PWD"; do
  if [[ "$name" == *[[:space:]\'\"\\%]* ]]; then
    echo "cardiolux-slurm: '$name' is no plain path for Slurm: no spaces, quotes, backslashes or %" >&2
    exit 2
  fi
done
pieces="$out.pieces"
mkdir -p "$pieces"
# Found when the job runs, on the node.
run="\"\${CARDIOLUX_BIN:+\$CARDIOLUX_BIN/}$program\""
arguments=$(printf ' %q' "$@")

cat >"$pieces/piece.sh" <<SCRIPT
#!/usr/bin/env bash
#SBATCH --job-name=cardiolux-$kind-piece
#SBATCH --chdir=$PWD
#SBATCH --output=$pieces/piece-%a.log
set -eu
i=\$SLURM_ARRAY_TASK_ID
exec $run$arguments --piece "\$i/$count" -o $(printf '%q' "$pieces")/piece-\$i$extension
SCRIPT
names=$(for ((i = 1; i <= count; i++)); do printf ' %q' "$pieces/piece-$i$extension"; done)
cat >"$pieces/join.sh" <<SCRIPT
#!/usr/bin/env bash
#SBATCH --job-name=cardiolux-$kind-join
#SBATCH --chdir=$PWD
#SBATCH --output=$pieces/join.log
set -eu
$run --join -o $(printf '%q' "$out")$names
rm -rf $(printf '%q' "$pieces")
SCRIPT

array=$(sbatch --parsable --array="1-$count" "$pieces/piece.sh")
array=${array%%;*}
join=$(sbatch --parsable --dependency="afterok:$array" --kill-on-invalid-dep=yes "$pieces/join.sh")
join=${join%%;*}
echo "pieces: job array $array, in $pieces"
echo "$join"
$wait_for || exit 0

# sbatch --wait reports a join cancelled by a failed piece as a success: ask scontrol.
while :; do
  line=$(scontrol -o show job "$join" 2>/dev/null) || { echo "cardiolux-slurm: job $join is no longer known" >&2; exit 1; }
  state=$(sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p' <<<"$line")
  code=$(sed -n 's/.*ExitCode=\([0-9:]*\).*/\1/p' <<<"$line")
  case "$state" in
    PENDING | RUNNING | CONFIGURING | COMPLETING | SUSPENDED | REQUEUED | RESIZING) sleep 1 ;;
    COMPLETED) [[ "$code" == 0:0 ]] && exit 0; break ;;
    *) break ;;
  esac
done
reason=$(sed -n 's/.*Reason=\([^ ]*\).*/\1/p' <<<"$line")
echo "cardiolux-slurm: the join (job $join) ended $state, exit code $code, reason $reason; logs in $pieces" >&2
exit 1

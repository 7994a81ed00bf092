# Sourced by the tests and benchmarks that run README's Slurm recipe: a
# cluster of one node, started for the run and gone with it.
#
# one_node_slurm_enter SCRIPT ARGS... runs SCRIPT again inside namespaces
# of its own (as root): a network with loopback alone, so that nothing of
# the cluster is reachable from outside and its fixed ports meet no other
# run's, and process ids whose first process ends them all, so that every
# daemon and job stops when the script ends, however it ends. It returns
# the script's exit status, or 77 with the reason when that cannot be.
# Inside, one_node_slurm_start DIR CPUS starts munged, slurmctld and slurmd
# with their keys, configuration, state and logs in DIR, the node offering
# CPUS processors; it returns 77 with the reason when they do not start.
# one_node_slurm_wait waits until every job in the queue has ended.

one_node_slurm_enter() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "skipped: a Slurm node's daemon runs jobs as their users, which needs root"
        return 77
    fi
    local tool
    for tool in munged slurmctld slurmd sbatch squeue scontrol unshare ip; do
        if ! command -v "$tool" > /dev/null && ! [ -x "/usr/sbin/$tool" ]; then
            echo "skipped: no $tool (.ci/install-deps all installs munge, slurm-wlm and iproute2)"
            return 77
        fi
    done
    if ! unshare --net --pid --fork --mount-proc true 2> /dev/null; then
        echo "skipped: no network and process namespaces for a cluster of its own (unshare refused)"
        return 77
    fi
    local status=0
    ONE_NODE_SLURM_INSIDE=1 unshare --net --pid --fork --mount-proc --kill-child "$@" || status=$?
    return "$status"
}

one_node_slurm_start() {
    local dir=$1 cpus=$2
    export PATH="$PATH:/usr/sbin"
    mkdir -p "$dir/state" "$dir/spool"
    chmod 700 "$dir"
    # Slurm resolves its addresses with AI_ADDRCONFIG, which finds no IPv4
    # address when 127.0.0.1 is the only one.
    ip link set lo up && ip addr add 127.0.0.2/8 dev lo || {
        echo "skipped: the namespace's loopback does not come up"
        return 77
    }
    head -c 1024 /dev/urandom > "$dir/munge.key"
    chmod 400 "$dir/munge.key"
    if ! munged --key-file="$dir/munge.key" --socket="$dir/munge.socket" --pid-file="$dir/munged.pid" \
        --log-file="$dir/munged.log" --seed-file="$dir/munge.seed" --force 2> "$dir/munged.err"; then
        echo "skipped: munged does not start: $(cat "$dir/munged.err" "$dir/munged.log" 2> /dev/null)"
        return 77
    fi
    : > "$dir/plugstack.conf"
    cat > "$dir/slurm.conf" <<CONF
ClusterName=test
SlurmctldHost=$(hostname -s)(127.0.0.1)
SlurmctldPort=6817
SlurmdPort=6818
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge.socket
PlugStackConfig=$dir/plugstack.conf
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=2
NodeName=node1 NodeHostname=localhost NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=main Nodes=node1 Default=YES MaxTime=INFINITE State=UP
CONF
    export SLURM_CONF=$dir/slurm.conf
    if ! slurmctld -i 2> "$dir/slurmctld.err"; then
        echo "skipped: slurmctld does not start: $(cat "$dir/slurmctld.err" "$dir/slurmctld.log" 2> /dev/null)"
        return 77
    fi
    if ! slurmd -N node1 2> "$dir/slurmd.err"; then
        echo "skipped: slurmd does not start: $(cat "$dir/slurmd.err" "$dir/slurmd.log" 2> /dev/null)"
        return 77
    fi
}

one_node_slurm_wait() {
    local jobs fifo
    jobs=$(squeue -h -o %A | sort -u | paste -sd :)
    [ -n "$jobs" ] || return 0
    # A job that runs after all of them tells through a FIFO.
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    sbatch --quiet --dependency="afterany:$jobs" --output=/dev/null --wrap "echo > '$fifo'"
    read -r < "$fifo"
    rm -f "$fifo"
}

#!/usr/bin/perl
# Times commands side by side: each of RUNS rounds runs every command once,
# in turn, each after its own preparation (untimed), so that the commands
# of a round meet the machine in the same state. Prints one line per
# command: the median of its times in milliseconds, and the median over
# the rounds of the first command's time divided by this one's.
#
#   bench/paired_times.pl RUNS WARMUP PREPARE COMMAND [PREPARE COMMAND ...]
use strict;
use warnings;
use Time::HiRes qw(time);

my ($runs, $warmup, @pairs) = @ARGV;
die "usage: paired_times.pl RUNS WARMUP PREPARE COMMAND ...\n" if !$runs || @pairs % 2;
my $n = @pairs / 2;
my @times = map { [] } 1 .. $n;

sub median {
  my @s = sort { $a <=> $b } @_;
  my $m = int(@s / 2);
  return @s % 2 ? $s[$m] : ($s[$m - 1] + $s[$m]) / 2;
}

for my $round (1 .. $warmup + $runs) {
  for my $j (0 .. $n - 1) {
    my ($prepare, $command) = @pairs[2 * $j, 2 * $j + 1];
    system('bash', '-c', $prepare) == 0 or die "preparation failed: $prepare\n" if $prepare ne '';
    my $t0 = time;
    system('bash', '-c', $command) == 0 or die "command failed: $command\n";
    my $ms = (time - $t0) * 1000;
    push @{ $times[$j] }, $ms if $round > $warmup;
  }
}
for my $j (0 .. $n - 1) {
  my @ratios = map { $times[$j][$_] > 0 ? $times[0][$_] / $times[$j][$_] : 0 } 0 .. $runs - 1;
  printf "%.3f %.3f\n", median(@{ $times[$j] }), median(@ratios);
}

#!/usr/bin/perl
# Writes the benchmark table "big" of N records twice: as a table file in
# the engine's layout (prolog, header, one record block per row, closing
# line, every line ended by CR LF) and as CSV rows for SQLite. The rows are
# the same on every run: id 0 .. N-1 as the engine's auto-increment gives
# them, a name, an age from 0 to 99 and one of eight cities, both drawn
# from a fixed linear congruential sequence.
#
#   gen_table.pl N TABLE_FILE CSV_FILE
use strict;
use warnings;

my ($n, $xml, $csv) = @ARGV;
die "usage: gen_table.pl N TABLE_FILE CSV_FILE\n" unless defined $csv;

my @cities = qw(Oslo Rome Lima Bonn Kyiv Riga Nice Pune);
open(my $x, '>:raw', $xml) or die "$xml: $!\n";
open(my $c, '>:raw', $csv) or die "$csv: $!\n";
print $x "<?xml version='1.0' encoding='ISO-8859-1'?>\r\n";
printf $x "<table fields=\"id,name,age,city\" types=\"autoinc,string,integer,string\""
  . " lastid=\"%d\">\r\n", $n - 1;
my $seed = 12345;
for my $i (0 .. $n - 1) {
  $seed = ($seed * 1103515245 + 12345) % 2147483648;
  my $age = ($seed >> 8) % 100;
  my $city = $cities[($seed >> 4) % 8];
  print $x "\t<record>\r\n\t\t<field>$i</field>\r\n\t\t<field>Person $i</field>\r\n"
    . "\t\t<field>$age</field>\r\n\t\t<field>$city</field>\r\n\t</record>\r\n";
  print $c "$i,Person $i,$age,$city\n";
}
print $x "</table>\r\n";
close($x) or die "$xml: $!\n";
close($c) or die "$csv: $!\n";
